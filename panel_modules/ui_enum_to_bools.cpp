/*
 * Turns a list position into one true output among several, and an output set true back into a
 * position. Select does the switching and remembers the true output in active_, so that the next
 * selection clears just that one. Position n belongs to plug n + 1, because plug 0 is "List".
 */
#include "panel_modules/ui_enum_to_bools.h"

#include "document/CPlug2.h"
#include "panel_modules/spare_plug.h"

QV_IMPLEMENT_SERIAL(ui_enum_to_bools, CUG_ui, 1)

namespace {

using bool_control = control_std<bool, MetaData_none>;

} // namespace

ui_enum_to_bools::ui_enum_to_bools(Module_Info* type) : CUG_ui(type) {}

ui_enum_to_bools::~ui_enum_to_bools() {
    destroying_ = true;
    active_ = nullptr;
}

bool ui_enum_to_bools::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetVariable("List", DT_ENUM, &list_, list_.GetEnumList(), 0x800);
    return true;
}

void ui_enum_to_bools::Setup(bool loaded) {
    CUG_ui::Setup(loaded);
    if (loaded)
        Select();
    else
        add_spare_bool_output(this);
}

void ui_enum_to_bools::Select() {
    const int position = list_.GetValue();
    CPlug2* plug = position >= 0 ? GetPlugAt(position + 1) : nullptr;
    // A negative position, one past the last plug or one on the unused Spare returns here, so the
    // output selected before stays true.
    if (!plug || plug->IsUnusedSpare()) return;
    auto* c = dynamic_cast<bool_control*>(plug->GetFeatureControl());
    if (!c) return;
    // The new output goes true before the old one goes false, and active_ moves last: it must
    // still name the old output when that is cleared. Going from position 0 to 2 sets plug 3, then
    // clears plug 1.
    c->SetValue(true);
    if (active_ && active_ != c)
        if (auto* before = dynamic_cast<bool_control*>(active_)) before->SetValue(false);
    active_ = c;
}

void ui_enum_to_bools::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v == &list_) Select();
}

void ui_enum_to_bools::OnControlChanged(generic_control* c) {
    auto* b = dynamic_cast<bool_control*>(c);
    // False reports are ignored, since Select causes one itself when it clears the previous
    // output.
    if (!b || !b->GetValue()) return;
    const auto& plugs = GetPlugs();
    for (size_t i = 1; i < plugs.size(); ++i)
        if (plugs[i]->GetFeatureControl() == c) {
            list_.SetValue(static_cast<short>(i - 1));
            return;
        }
}

void ui_enum_to_bools::RemovePlug(CPlug2* plug) {
    // The fixed plug stays.
    if (!plug || plug == GetPlugAt(0)) return;
    // Read before the base removes the plug, which is not touched afterwards.
    const bool was_active = plug->GetFeatureControl() == active_;
    CUG_ui::RemovePlug(plug);
    // Delete sets this flag first, so that plugs removed while the module goes away do not reset
    // the list.
    if (destroying_) return;
    if (was_active) active_ = nullptr;
    list_.SetValue(0);
}

void ui_enum_to_bools::Delete() {
    destroying_ = true;
    active_ = nullptr;
    CUG_ui::Delete();
}
