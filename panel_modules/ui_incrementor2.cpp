/*
 * Moves a bound list selection by one entry when either of two bool inputs changes to false. The
 * triggers are the module's own variables, so their changes arrive in OnFeatureChanged, not
 * OnControlChanged.
 */
#include "panel_modules/ui_incrementor2.h"

#include "panel_modules/step_value.h"

QV_IMPLEMENT_SERIAL(ui_incrementor2, CUG_ui, 1)

ui_incrementor2::ui_incrementor2(Module_Info* type) : CUG_ui(type) {}

bool ui_incrementor2::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Value", DT_ENUM, &value_);
        return true;
    case 1:
        d.SetVariable("Increment", DT_BOOL, &increment_);
        return true;
    case 2:
        d.SetVariable("Decrement", DT_BOOL, &decrement_);
        return true;
    case 3:
        d.SetVariable("Wrap", DT_BOOL, &wrap_);
        return true;
    default:
        return false;
    }
}

void ui_incrementor2::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    // The change to true is passed over, so a true and false pair counts as one step.
    if (v == &increment_ && !increment_.GetValue()) step_value(value_, true, wrap_.GetValue());
    if (v == &decrement_ && !decrement_.GetValue()) step_value(value_, false, wrap_.GetValue());
}
