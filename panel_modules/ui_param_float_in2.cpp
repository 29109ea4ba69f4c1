/*
 * Keeps a number and its position between two ends in step. Writes to the value, the position or
 * an end arrive through OnFeatureChanged, which recomputes the others from the ends as they stand
 * at that moment. Setup gives the value its range after the base has done its own set-up.
 */
#include "panel_modules/ui_param_float_in2.h"

#include "document/CPlug2.h"
#include "panel_modules/feature_position.h"

QV_IMPLEMENT_SERIAL(ui_param_float_in2, CUG, 1)

ui_param_float_in2::ui_param_float_in2(Module_Info* type) : ui_param_bridge(type, pn_name) {
    max_.SetValueSilently(10.0f);
}

ui_param_float_in2::~ui_param_float_in2() {
    ForgetSuppliedEnds();
}

generic_feature* ui_param_float_in2::VariableOfPin(int pin_index) {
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

void ui_param_float_in2::Setup(bool loaded) {
    ui_param_bridge::Setup(loaded);
    value_.SetRangeSilently(min_.GetValue(), max_.GetValue());
}

void ui_param_float_in2::OnFeatureChanged(generic_variable* v) {
    ui_param_bridge::OnFeatureChanged(v);
    // The base above still hears of an echoed write; the recalculation below runs for the
    // outermost one alone.
    if (writing_) return;
    plug_reentry_guard guard(writing_);
    const float low = min_.GetValue(), high = max_.GetValue();
    // With ends 2 and 10, position 0.25 gives 2 + 0.25 * 8 = 4.
    if (v == &position_ && IsDocumentLoaded()) value_.SetValue(low + position_.GetValue() * (high - low));
    if (v == &value_ || v == &min_ || v == &max_) position_.SetValue(feature_position(value_.GetValue(), low, high));
    // Moving one end keeps the other as the value already had it.
    if (v == &min_) value_.SetRange(low, value_.GetMaximum());
    if (v == &max_) value_.SetRange(value_.GetMinimum(), high);
}
