#pragma once
// Transfer-curve tables of the wave shapers: 513 points (514 entries, the last
// only read with weight 0) covering -5 V..+5 V of input, read with linear
// interpolation. The fills clear the whole table to 0 first, as a fresh table
// is, so nothing of an earlier curve remains.

#include "framework/CString.h"
#include "modules/signal/wave_shape_text.h"

#include <span>

class Evaluator;

constexpr int wave_shape_table_size = 514;
constexpr int wave_shape_last_index = 512;
using wave_shape_table = std::span<float, wave_shape_table_size>;

// The drawn curve through eleven grid points, segment by segment.
void build_points_curve(wave_shape_table table,
                        std::span<const wave_shape_point, wave_shape_point_count> points);

// The drawn curve of a point-list text; points the text lacks are (0, 0).
void build_points_curve(wave_shape_table table, const CString& shape_text);

// The formula's value (volts) at each table position's input; values that are
// not finite become 0. Runs on the thread that owns `evaluator`.
void build_formula_curve(wave_shape_table table, Evaluator& evaluator, const CString& formula);

// One sample through the table (signal units, 1.0 = 10 V); inputs beyond
// +-5 V, and those that are not numbers, hold the end points.
inline float wave_shape_sample(const float* t, float x) {
    float p = (x + 0.5f) * 512.0f;
    if (!(p > 0.0f)) return t[0];
    if (p >= 512.0f) return t[wave_shape_last_index];
    int k = static_cast<int>(p);
    float f = p - static_cast<float>(k);
    return t[k] + f * (t[k + 1] - t[k]);
}
