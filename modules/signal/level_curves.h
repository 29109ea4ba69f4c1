#pragma once
// The gain curves of the level modules (VCA, pan, cross-fade): shared tables
// of 514 entries over x = i / 512, built once per plug-in instance under
// fixed names and read with linear interpolation, and the exact curves that
// take over above 10 V.
//
// The fetch functions run where modules open; the rest on the audio thread.

#include "engine/LookupTable.h"

#include <cstdint>

class ug_base;

namespace level_curves {

// "Response Curve" values of the VCA.
enum : int16_t { decibel_old = 0, exponential = 1, linear = 2, decibel = 3 };

// The named tables, built when not yet filled.
ULookup* exponential_table(ug_base& module);     // "UVCA Trunc Exp Curve"
ULookup* decibel_table(ug_base& module);         // "db Curve"
ULookup* decibel_old_table(ug_base& module);     // "db Curve - old"
ULookup* equal_power_table(ug_base& module);     // "Equal Power Curve" (square root)
ULookup* sin_equal_power_table(ug_base& module); // "Sin Equal Power Curve"

// The VCA's gain at volume x (1.0 = 10 V) for a response; x not above 0
// (or not a number) gives 0, the last 10 mV fade linearly to 0, and a
// response without a curve of its own is Exponential.
float vca_gain(float x, int16_t response);
// The pan's volume factor: the "db Curve" up to 10 V, the exact decibel
// curve above; not a number gives 0.
float pan_volume(float x, const ULookup& db_curve);
// Fade position w = 0.5 - p, kept within 0..1 (not a number gives 0).
inline float fade_position(float p) {
    const float w = 0.5f - p;
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}

} // namespace level_curves
