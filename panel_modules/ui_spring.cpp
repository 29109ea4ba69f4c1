/*
 * Sends a knob back to its rest value when the mouse is let go.
 */
#include "panel_modules/ui_spring.h"

QV_IMPLEMENT_SERIAL(ui_spring, CUG_ui, 1)

ui_spring::ui_spring(Module_Info* type) : CUG_ui(type) {}

bool ui_spring::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Normalised Value", DT_FLOAT, &normalised_value_);
        return true;
    case 1:
        d.SetControl("Mouse Down", DT_BOOL, &mouse_down_);
        return true;
    case 2:
        d.SetVariable("Reset Value", DT_FLOAT, &reset_value_);
        return true;
    default:
        return false;
    }
}

void ui_spring::OnControlChanged(generic_control* c) {
    // No earlier state is kept, so every notification that reads false writes the reset value,
    // even without a true before it.
    if (c == &mouse_down_ && !mouse_down_.GetValue()) normalised_value_.SetValue(reset_value_.GetValue());
}
