/*
 * Turns curve texts into numbers: the parser walks the bracketed pairs from left to right into
 * grid points, and the formula function gives the caller's evaluator a bounded copy of the text
 * together with x.
 */
#include "modules/signal/wave_shape_text.h"

#include "framework/number_text.h"
#include "modules/signal/Evaluator.h"

#include <cmath>
#include <cstring>

const char* const wave_shape_default_points =
    "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)"
    "(5.0,5.0)";
const char* const wave_shape_default_formula = "5 * sin(x/PI)";

namespace {
// A number stops at "," or ")" by itself, so it reads straight from the text.
float volts_at(const char* p) {
    double v = qv::parse_double(p);
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

int parse_wave_shape_points(std::span<wave_shape_point> points, const CString& text) {
    const char* p = text.c_str();
    std::size_t stored = 0;
    while (stored < points.size()) {
        const char* open = std::strchr(p, '(');
        const char* comma = open ? std::strchr(open + 1, ',') : nullptr;
        const char* close = comma ? std::strchr(comma + 1, ')') : nullptr;
        // An unfinished pair ends the reading; the points stored before it stand.
        if (!close) break;
        float x = volts_at(open + 1);
        float y = volts_at(comma + 1);
        // The pair (1.0,2.0) becomes x = 60 and y = 30. A finite but huge voltage can overflow in
        // this product, hence a second check after the one in volts_at.
        points[stored].x = finite_or_zero((x + 5.0f) * 10.0f);
        points[stored].y = finite_or_zero((5.0f - y) * 10.0f);
        ++stored;
        p = close + 1;
    }
    return static_cast<int>(stored);
}

double evaluate_wave_shape_formula(Evaluator& evaluator, const CString& formula, double x) {
    char buffer[200];
    std::strncpy(buffer, formula.c_str(), sizeof buffer - 1);
    // strncpy writes no terminator when the formula has 199 characters or more.
    buffer[sizeof buffer - 1] = 0;
    evaluator.SetValue("x", x);
    double result = 0.0;
    bool assigned = false;
    evaluator.Evaluate(buffer, result, assigned);
    return result;
}
