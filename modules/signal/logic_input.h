#pragma once
// Logic levels of audio signals: inputs switch with hysteresis (low below
// 1.67 V, high above 3.33 V, unchanged in between), outputs are 0 V or 5 V.

namespace logic_level {
constexpr float low_threshold = 0.16666667f;  // 1.67 V
constexpr float high_threshold = 0.33333334f; // 3.33 V
constexpr float high = 0.5f;                  // 5 V
constexpr float low = 0.0f;
} // namespace logic_level

// Moves state across the hysteresis for value; answers whether it changed.
inline bool logic_input_update(float value, bool& state) {
    if (state) {
        if (value < logic_level::low_threshold) {
            state = false;
            return true;
        }
    } else if (value > logic_level::high_threshold) {
        state = true;
        return true;
    }
    return false;
}

// Whether value keeps state where it is: exactly when logic_input_update
// would not change it (so a scan that stops at a sample always moves on).
inline bool logic_input_holds(float value, bool state) {
    return state ? !(value < logic_level::low_threshold) : !(value > logic_level::high_threshold);
}
