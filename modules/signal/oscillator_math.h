#pragma once
// Small pieces the oscillators share: reading a 514-sample table at a 32-bit
// phase, and turning a fraction of a cycle into a phase offset.

#include <emmintrin.h>

#include <cstdint>

// Index from the top 9 bits, linear interpolation on the low 23.
inline float read_wavetable(const float* t, uint32_t phase) {
    const uint32_t i = phase >> 23;
    const float fraction = static_cast<float>(phase & 0x7FFFFFu) * (1.0f / 8388608.0f);
    return t[i] + (t[i + 1] - t[i]) * fraction;
}

// The same for four phases at once (SSE2, the x86-64 baseline): the same
// operations in the same order, so each lane equals read_wavetable of its
// phase bit for bit.
inline __m128 read_wavetable4(const float* t, __m128i phase) {
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_srli_epi32(phase, 23));
    const __m128 fraction = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(phase, _mm_set1_epi32(0x7FFFFF))),
                                       _mm_set1_ps(1.0f / 8388608.0f));
    const __m128 a = _mm_setr_ps(t[i[0]], t[i[1]], t[i[2]], t[i[3]]);
    const __m128 b = _mm_setr_ps(t[i[0] + 1], t[i[1] + 1], t[i[2] + 1], t[i[3] + 1]);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fraction));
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
