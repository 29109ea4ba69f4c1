/*
 * Converts between bound numbers and their text: reading formats the bound value, writing parses
 * the text and stores the number through the bound control.
 */
#include "document/control_converter.h"

#include "document/value_text.h"
#include "engine/helpers.h"

#include <cfloat>
#include <cmath>

CString control_converter_text_float::GetValue() const {
    return float_to_text(bound_value(), -1);
}

void control_converter_text_float::SetValue(const CString& text) {
    // 1e39 fits a double but exceeds FLT_MAX (about 3.4e38), so it stores 0.
    double v = text_to_finite_double(text);
    // Beyond float range the value would read as infinity.
    set_bound_value(std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : 0.0f);
}

CString control_converter_text_int::GetValue() const {
    return int_to_text(bound_value());
}

void control_converter_text_int::SetValue(const CString& text) {
    set_bound_value(text_to_int(text, 10));
}
