#pragma once
// The level follower shared by the volts-to-float converter and the
// level-out meter: a one-pole envelope with its own attack and release.

#include <cmath>

namespace level_follower {

constexpr float anti_denormal = 1e-18f;
constexpr float smallest_change = 1e-8f;

inline float flushed(float v) {
    v += anti_denormal;
    v -= anti_denormal;
    return v;
}

inline float time_constant(double seconds, double sample_rate) {
    return static_cast<float>(std::exp(-1.0 / (seconds * sample_rate)));
}

// One step toward a: attack while rising, release while falling.
inline float follow_peak(float envelope, float a, float attack, float release) {
    float d = envelope - a;
    d *= d < 0 ? attack : release;
    return flushed(a + d);
}

} // namespace level_follower
