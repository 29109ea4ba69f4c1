/*
 * Fans one bool out to a row of output plugs and carries a value set on an output back to the
 * input. A write to the input reaches the outputs through OnFeatureChanged; a write to an output
 * goes into the input first, and the input's own change then brings the other outputs into line.
 */
#include "panel_modules/ui_bool_splitter.h"

#include "document/CPlug2.h"
#include "panel_modules/spare_plug.h"

QV_IMPLEMENT_SERIAL(ui_bool_splitter, CUG_ui, 1)

namespace {

using bool_control = control_std<bool, MetaData_none>;

} // namespace

ui_bool_splitter::ui_bool_splitter(Module_Info* type) : CUG_ui(type) {}

bool ui_bool_splitter::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetVariable("In", DT_BOOL, &in_, CString(), 0x800);
    return true;
}

void ui_bool_splitter::Setup(bool loaded) {
    CUG_ui::Setup(loaded);
    if (!loaded) add_spare_bool_output(this);
}

void ui_bool_splitter::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v != &in_) return;
    const bool value = in_.GetValue();
    // The fixed plug comes first; a write may rename plugs but never adds
    // or removes one.
    const auto& plugs = GetPlugs();
    // Starts at 1 because plug 0 is "In"; a plug without a bool control is passed over.
    for (size_t i = 1; i < plugs.size(); ++i)
        if (auto* c = dynamic_cast<bool_control*>(plugs[i]->GetFeatureControl())) c->SetValue(value);
}

void ui_bool_splitter::OnControlChanged(generic_control* c) {
    const auto& plugs = GetPlugs();
    for (size_t i = 1; i < plugs.size(); ++i) {
        // Finding the control among the outputs proves the report came from one of them before
        // "In" is written.
        if (plugs[i]->GetFeatureControl() != c) continue;
        if (auto* b = dynamic_cast<bool_control*>(c)) in_.SetValue(b->GetValue());
        return;
    }
}
