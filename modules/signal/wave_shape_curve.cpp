/*
 * Fills the transfer tables from drawn points or from a formula, in signal units of 0.1 per volt.
 * The text overload parses its points and hands them to the segment fill, while the formula fill
 * evaluates once for each position.
 */
#include "modules/signal/wave_shape_curve.h"

#include "modules/signal/Evaluator.h"

#include <algorithm>
#include <cmath>

void build_points_curve(wave_shape_table table,
                        std::span<const wave_shape_point, wave_shape_point_count> points) {
    std::fill(table.begin(), table.end(), 0.0f);
    // Positions stay in double and are bounded before they index: a point
    // list from a patch may hold any numbers, in any order.
    double i = 0.0;
    double prev = 0.0;
    for (int k = 0; k + 1 < wave_shape_point_count; ++k) {
        double c = points[k + 1].x * 5.12;
        // In the identity curve's first segment c is 51.2, the slope about 0.00195 and the offset
        // -0.5, so entry 0 becomes -0.5 (-5 V).
        double slope = (static_cast<double>(points[k + 1].y) - points[k].y) / (i - c) * 0.01;
        double offset = 0.5 - 0.01 * points[k].y - slope * prev;
        double end = std::min(std::floor(c), static_cast<double>(wave_shape_last_index));
        if (i < end) {
            for (int j = i > 0.0 ? static_cast<int>(std::ceil(i)) : 0; j < end; ++j)
                table[j] = static_cast<float>(j * slope + offset);
        }
        i = end;
        prev = c;
    }
    // The segments stop short of entry 512, so it extends the line of the two before it: 0.49805
    // and 0.49609 lead to 0.5.
    table[512] = 2.0f * table[511] - table[510];
    for (float& v : table)
        if (!std::isfinite(v)) v = 0.0f;
}

void build_points_curve(wave_shape_table table, const CString& shape_text) {
    wave_shape_point points[wave_shape_point_count] = {};
    parse_wave_shape_points(points, shape_text);
    build_points_curve(table, points);
}

void build_formula_curve(wave_shape_table table, Evaluator& evaluator, const CString& formula) {
    std::fill(table.begin(), table.end(), 0.0f);
    for (int i = 0; i <= wave_shape_last_index; ++i) {
        // Entry 0 stands for -5 V, 256 for 0 V and 512 for 5 V.
        double x = (i * 0.001953125 - 0.5) * 10.0;
        float v = static_cast<float>(0.1 * evaluate_wave_shape_formula(evaluator, formula, x));
        table[i] = std::isfinite(v) ? v : 0.0f;
    }
}
