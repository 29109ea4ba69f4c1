#pragma once
// The gain curves of the level modules (VCA, pan, cross-fade): shared tables
// of 514 entries over x = i / 512, built once per plug-in instance under
// fixed names and read with linear interpolation, and the exact curves that
// take over above 10 V.
//
// The fetch functions run where modules open; the rest on the audio thread.

#include "engine/LookupTable.h"

#include <emmintrin.h>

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
// ULookup::GetValueInterpolated at four positions at once (SSE2, the x86-64
// baseline), for tables of at least 514 entries and positions not above
// 1.0 (a negative one or one that is not a number reads entry 0): the same
// operations in the same order, so each lane equals the one-at-a-time read
// bit for bit.
inline __m128 curve_at4(const ULookup& table, __m128 x) {
    const __m128 entry0 = _mm_or_ps(_mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x), 31)),
                                    _mm_cmpunord_ps(x, x));
    const __m128 p = _mm_mul_ps(_mm_andnot_ps(entry0, x), _mm_set1_ps(512.0f));
    const __m128i k = _mm_cvttps_epi32(p); // truncates
    const __m128 fraction = _mm_sub_ps(p, _mm_cvtepi32_ps(k));
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), k);
    const float* d = table.data;
    const __m128 a = _mm_setr_ps(d[i[0]], d[i[1]], d[i[2]], d[i[3]]);
    const __m128 b = _mm_setr_ps(d[i[0] + 1], d[i[1] + 1], d[i[2] + 1], d[i[3] + 1]);
    const __m128 read = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fraction));
    return _mm_or_ps(_mm_and_ps(entry0, _mm_set1_ps(d[0])), _mm_andnot_ps(entry0, read));
}

// Fade position w = 0.5 - p, kept within 0..1 (not a number gives 0).
inline float fade_position(float p) {
    const float w = 0.5f - p;
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}

} // namespace level_curves
