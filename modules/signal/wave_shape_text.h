#pragma once
// Curve texts shared by the wave-shaper editors and their DSP modules: the
// drawn curve's point list, the formula of x, and their defaults.

#include "framework/CString.h"

#include <span>

class Evaluator;

// One curve point on the editors' 0..100 grid: x = (volts + 5) x 10 left to
// right, y = (5 - volts) x 10 top to bottom.
struct wave_shape_point {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr int wave_shape_point_count = 11;

// The identity curve of "WaveShaper", and the default formula of "WaveShaper2".
extern const char* const wave_shape_default_points;
extern const char* const wave_shape_default_formula;

// Reads "(x,y)(x,y)..." (volts) into points from the first on; points the text
// does not reach keep their values. Numbers that do not read as a finite
// decimal read as 0. Answers the number of points stored. Never allocates.
int parse_wave_shape_points(std::span<wave_shape_point> points, const CString& text);

// The formula's value at x through the caller's own evaluator: the formula is
// cut to 199 characters and "x" is set before the evaluation. After an error
// the answer is what the evaluation had reached (0 when nothing). Never
// allocates; runs on whichever thread owns `evaluator`.
double evaluate_wave_shape_formula(Evaluator& evaluator, const CString& formula, double x);
