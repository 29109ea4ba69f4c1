/*
 * Compares a float with 0 to drive a bool, and turns a bool set from downstream into a float.
 */
#include "panel_modules/ui_float_to_bool.h"

QV_IMPLEMENT_SERIAL(ui_float_to_bool, CUG_ui, 1)

ui_float_to_bool::ui_float_to_bool(Module_Info* type) : CUG_ui(type) {}

bool ui_float_to_bool::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("In", DT_FLOAT, &in_);
        return true;
    case 1:
        d.SetControl("Out", DT_BOOL, &out_);
        return true;
    default:
        return false;
    }
}

void ui_float_to_bool::Setup(bool loaded) {
    CUG_ui::Setup(loaded);
    if (loaded) out_.SetValue(in_.GetValue() > 0.0f);
}

void ui_float_to_bool::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v == &in_) out_.SetValue(in_.GetValue() > 0.0f);
}

void ui_float_to_bool::OnControlChanged(generic_control* c) {
    // Both numbers convert back to the bool they came from: 10 is above 0 and reads true, while 0
    // is not above 0 and reads false.
    if (c == &out_) in_.SetValue(out_.GetValue() ? 10.0f : 0.0f);
}
