/*
 * Holds a text for the engine and lets a button replace it with a chosen file name.
 * OnFeatureChanged watches the button's plug and calls browse on its release; the answer arrives
 * later in a callback that writes the value.
 */
#include "panel_modules/ui_param_text_in.h"

#include "document/CPlug2.h"
#include "document/CUG_with_patches.h"
#include "document/document_services.h"

QV_IMPLEMENT_SERIAL(ui_param_text_in, CUG, 1)

ui_param_text_in::ui_param_text_in(Module_Info* type) : ui_param_bridge(type, pn_name) {}

ui_param_text_in::~ui_param_text_in() {
    ForgetSuppliedEnds();
}

generic_feature* ui_param_text_in::VariableOfPin(int pin_index) {
    return pin_index == pn_value ? &value_ : nullptr;
}

void ui_param_text_in::OnFeatureChanged(generic_variable* v) {
    ui_param_bridge::OnFeatureChanged(v);
    CPlug2* dialog = FindPlugByName("File Dialog");
    // A null v is turned away first, as it would otherwise equal the variable of a plug that has
    // none.
    if (!v || !dialog || v != dialog->GetFeatureVariable()) return;
    auto* pressed = dynamic_cast<variable_base<bool, MetaData_none>*>(v);
    const bool now = pressed && pressed->GetValue();
    // Needs a true seen before the false, so a repeated false asks for no second file.
    const bool released = file_dialog_ && !now;
    file_dialog_ = now;
    if (released) browse();
}

CString ui_param_text_in::FileKind() const {
    CPlug2* out = FindPlugByName("Text Out");
    CPlug2* far = out ? out->GetConnectedPlug() : nullptr;
    CPlug2* end = far ? far->GetModuleEnd() : nullptr;
    // The kind comes from the far end of the wiring, and counts only when that end is flagged as a
    // file name.
    if (!end || !(end->GetFlags() & IO_FILENAME)) return CString();
    return end->GetEnumList();
}

void ui_param_text_in::browse() {
    application_services* app = GetApplication();
    fx_file_services* files = app ? app->GetFileServices() : nullptr;
    if (!files) return;
    // The callback holds a weak pointer, which expires with this module, and tests it before
    // touching any member.
    std::weak_ptr<char> alive = alive_;
    files->BrowseForFile(true, FileKind(), value_.GetValue(), [this, alive](bool chosen, const CString& path) {
        if (alive.expired() || !chosen) return;
        value_.SetValue(path);
    });
}
