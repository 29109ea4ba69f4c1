/*
 * Two panel ends for numbers coming from the engine. Each reacts in OnFeatureChanged after its
 * base has handled the change: the first turns the value into a position between two ends, the
 * second passes the value on to a control.
 */
#include "panel_modules/ui_param_float_out2.h"

#include "panel_modules/feature_position.h"

QV_IMPLEMENT_SERIAL(ui_param_float_out2, CUG, 1)
QV_IMPLEMENT_SERIAL(ui_param_float_out_b, CUG, 1)

ui_param_float_out2::ui_param_float_out2(Module_Info* type) : ui_param_bridge(type, pn_name) {
    max_.SetValueSilently(10.0f);
}

ui_param_float_out2::~ui_param_float_out2() {
    // Has to happen in this body: the members VariableOfPin hands out are destroyed before the
    // base destructor runs.
    ForgetSuppliedEnds();
}

generic_feature* ui_param_float_out2::VariableOfPin(int pin_index) {
    switch (pin_index) {
    case pn_value:
        return &value_;
    case pn_animation_position:
        return &position_;
    case pn_min_value:
        return &min_;
    case pn_max_value:
        return &max_;
    default:
        return nullptr;
    }
}

void ui_param_float_out2::Setup(bool loaded) {
    ui_param_bridge::Setup(loaded);
    value_.SetRangeSilently(min_.GetValue(), max_.GetValue());
}

void ui_param_float_out2::OnFeatureChanged(generic_variable* v) {
    ui_param_bridge::OnFeatureChanged(v);
    // No guard is needed: the position write comes back with a variable that matches none of
    // these, so it ends there. A position set from outside leaves the value alone for the same
    // reason.
    if (v == &value_ || v == &min_ || v == &max_)
        position_.SetValue(feature_position(value_.GetValue(), min_.GetValue(), max_.GetValue()));
}

ui_param_float_out_b::ui_param_float_out_b(Module_Info* type) : ui_param_bridge(type, pn_name) {}

ui_param_float_out_b::~ui_param_float_out_b() {
    ForgetSuppliedEnds();
}

generic_feature* ui_param_float_out_b::VariableOfPin(int pin_index) {
    return pin_index == pn_v ? &v_ : nullptr;
}

generic_control* ui_param_float_out_b::ControlOfPin(int pin_index) {
    return pin_index == pn_value_out ? &value_out_ : nullptr;
}

void ui_param_float_out_b::Setup(bool loaded) {
    ui_param_bridge::Setup(loaded);
    v_.SetRangeSilently(0.0f, 10.0f);
}

void ui_param_float_out_b::OnFeatureChanged(generic_variable* v) {
    ui_param_bridge::OnFeatureChanged(v);
    // The value goes one way; a change of the control does not write the variable here.
    if (v == &v_) value_out_.SetValue(v_.GetValue());
}
