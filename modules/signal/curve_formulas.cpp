/*
 * Evaluates the level curves and frequency lists as pure functions without state, for the build
 * tool and for direct use at run time.
 */
#include "modules/signal/curve_formulas.h"

#include <cmath>

namespace curve_formulas {

namespace {
constexpr float step = 0.001953125f; // 1 / 512
}

// Scaled to run from exactly 0 at x = 0 to 1 at x = 1.
double exponential_curve(double x) {
    return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - x))) / (1.0 - std::exp(-3.0));
}

double decibel_curve(double x) {
    double d = (x - 1.0) * 3.8888888;
    // Below x = 0.1 the slope doubles. At x = 0, d goes from -3.89 to -4.28, a gain of about
    // 0.007, so level_entry sets entry 0 to 0 itself.
    if (d < -3.5) d = (d + 3.5) * 2.0 - 3.5;
    return std::pow(10.0, d * 0.5);
}

double decibel_old_curve(double x) {
    double d = (x - 1.0) * 5.0;
    if (d < -4.0) d = (d + 4.0) * 3.0 - 4.0;
    return std::pow(10.0, d);
}

double level_entry(level_table table, int i) {
    switch (table) {
    case level_table::exponential:
        return exponential_curve(i * double{step});
    case level_table::decibel:
        return i == 0 ? 0.0 : decibel_curve(i * double{step});
    case level_table::decibel_old: {
        if (i == 0) return 0.0;
        double a = i * 0.09765625 - 50.0;
        // The same bend as in decibel_old_curve, in decibels: entry 64 gives -43.75, which becomes
        // -51.25.
        if (a < -40.0) a = (a + 40.0) * 3.0 - 40.0;
        return std::pow(10.0, a * 0.1);
    }
    case level_table::equal_power:
        return std::sqrt(i * double{step});
    case level_table::sin_equal_power:
        return std::sin(i * double{0.0030679617f});
    }
    return 0.0;
}

double sv_cutoff_hz(int i) {
    return 440.0 * std::pow(2.0, i * 0.01953125 - 5.0);
}

double pitch_lookup_hz(int i) {
    // Entry 0 gives 3 octaves above 440 Hz, 3520 Hz.
    const float octaves = (static_cast<float>(i) * 0.0001953125f + 0.8f) * 10.0f - 5.0f;
    return 440.0 * std::exp2(static_cast<double>(octaves));
}

} // namespace curve_formulas
