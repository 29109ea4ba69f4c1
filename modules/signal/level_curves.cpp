/*
 * Hands out the shared gain tables, backed by the arrays computed at build time, and evaluates the
 * exact curves where a table is not used. The five table functions differ just in name and array,
 * and all go through fetch.
 */
#include "modules/signal/level_curves.h"

#include "engine/ug_base.h"
#include "modules/signal/compiled_curves.h"
#include "modules/signal/curve_formulas.h"

#include <cmath>
#include <stdexcept>

namespace level_curves {

namespace {

using curve_formulas::decibel_curve;
using curve_formulas::decibel_old_curve;
using curve_formulas::exponential_curve;

// The entries were computed when the library was built; the table reads
// them in place.
ULookup* fetch(ug_base& module, const char* name, const float* entries) {
    ULookup* t = nullptr;
    // The key is the same -1 for all five, so the name alone tells the tables apart; no entry
    // depends on the sample rate.
    module.get_shared_lookup(name, t, -1);
    if (!t) throw std::logic_error("level curves: a shared table needs the module's engine");
    if (!t->filled) {
        t->UseConstantEntries(entries, curve_formulas::table_size);
        t->filled = true;
    }
    return t;
}

} // namespace

ULookup* exponential_table(ug_base& module) {
    return fetch(module, "UVCA Trunc Exp Curve", compiled_curves::exponential);
}

ULookup* decibel_table(ug_base& module) {
    return fetch(module, "db Curve", compiled_curves::decibel);
}

ULookup* decibel_old_table(ug_base& module) {
    return fetch(module, "db Curve - old", compiled_curves::decibel_old);
}

ULookup* equal_power_table(ug_base& module) {
    return fetch(module, "Equal Power Curve", compiled_curves::equal_power);
}

ULookup* sin_equal_power_table(ug_base& module) {
    return fetch(module, "Sin Equal Power Curve", compiled_curves::sin_equal_power);
}

float vca_gain(float x, int16_t response) {
    // Written as a negated test so that NaN also ends here.
    if (!(x > 0.0f)) return 0.0f;
    double g;
    switch (response) {
    case linear:
        g = x;
        break;
    case decibel:
        g = decibel_curve(x);
        break;
    case decibel_old:
        g = decibel_old_curve(x);
        break;
    default:
        g = exponential_curve(x);
        break;
    }
    // The factor reaches 1 at x = 0.001, so the fade joins the curve without a step; at 0.0005 it
    // halves the gain.
    if (x < 0.001) g *= x * 1000.0;
    // Adding and taking away 1e-18 turns denormal gains into 0.
    auto f = static_cast<float>(g);
    f += 1e-18f;
    f -= 1e-18f;
    return f;
}

float pan_volume(float x, const ULookup& db_curve) {
    // NaN fails this comparison as well and goes to the table read.
    if (!(x > 1.0f)) return db_curve.GetValueInterpolated(x);
    // At x = 1 this gives 1, the value of table entry 512, so the two parts meet. At x = 1.2 the
    // exponent is 0.389 and the volume about 2.45. The steeper part of decibel_curve lies below
    // 0.1 and is not needed here.
    return static_cast<float>(std::pow(10.0, (x - 1.0) * 3.8888888 * 0.5));
}

} // namespace level_curves
