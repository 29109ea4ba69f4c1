#pragma once
// Small pieces the oscillators share: reading a 514-sample table at a 32-bit
// phase, and turning a fraction of a cycle into a phase offset.

#include <cstdint>

// Index from the top 9 bits, linear interpolation on the low 23.
inline float read_wavetable(const float* t, uint32_t phase) {
    const uint32_t i = phase >> 23;
    const float fraction = static_cast<float>(phase & 0x7FFFFFu) * (1.0f / 8388608.0f);
    return t[i] + (t[i + 1] - t[i]) * fraction;
}

// cycles x 2^32, truncated and wrapped modulo 2^32 (the phase wraps the same
// way). Not a number or infinite gives 0; beyond 2^63 the float is a whole
// multiple of 2^32 anyway.
inline uint32_t cycles_to_phase(float cycles) {
    const float f = cycles * 4294967296.0f;
    if (!(f > -9.2e18f && f < 9.2e18f)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(f));
}

// The same for a fraction held in double precision.
inline uint32_t cycles_to_phase(double cycles) {
    const double f = cycles * 4294967296.0;
    if (!(f > -9.2e18 && f < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(f));
}

// v within lo..hi; not a number gives 0 (assumes lo <= 0 <= hi).
inline float limit(float v, float lo, float hi) {
    if (v != v) return 0.0f;
    return v < lo ? lo : v > hi ? hi : v;
}
