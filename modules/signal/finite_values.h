#pragma once
// Keeping values that are not finite (not a number, infinities) out of the
// signal modules' state, and letting a decayed state reach exact 0 so that
// silence is silence.
//
// All of these compile to selects, not branches: the per-sample ones cost a
// compare and a mask; clean_state runs once per block, where a routine
// stores its state.

#include <cfloat>
#include <cmath>

namespace finite_values {

// Below this a state is silence (1.0 = 10 V).
constexpr float audible_floor = 1e-20f;

// v when it is finite, else fallback.
inline float or_value(float v, float fallback) {
    return std::fabs(v) <= FLT_MAX ? v : fallback;
}
inline float or_zero(float v) {
    return or_value(v, 0.0f);
}

// A recursion's state as a routine stores it at the end of its block: one
// that is not finite, or has decayed below the audible floor, becomes 0.
inline float clean_state(float v) {
    const float m = std::fabs(v);
    return m >= audible_floor && m <= FLT_MAX ? v : 0.0f;
}

} // namespace finite_values
