/*
 * Parses with qv::parse_double, then turns infinities and not-a-number into 0.
 */
#include "document/value_text.h"

#include "framework/number_text.h"

#include <cmath>

double text_to_finite_double(const CString& text) {
    double v = qv::parse_double(text.c_str());
    return std::isfinite(v) ? v : 0.0;
}
