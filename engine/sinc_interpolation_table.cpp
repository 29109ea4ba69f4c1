/*
 * Computes a windowed-sinc kernel phase by phase, scales each phase to unit sum, and hands it out
 * through the engine's shared tables, filling it only while its filled mark is clear.
 */
#include "engine/sinc_interpolation_table.h"

#include "engine/LookupTable.h"
#include "engine/helpers.h"
#include "engine/ug_base.h"

#include <cmath>

void fill_sinc_interpolation_table(ULookup& t) {
    t.SetSize(sinc_interpolation_table_size);
    float* e = t.data;
    // Constants as single-precision values, the window's pi/256 included.
    constexpr long double window_step = 0.012271846644580364L;
    constexpr long double pi = 3.1415927410125732L;
    for (int i = 0; i < 32; ++i) {
        for (int k = 0; k < sinc_interpolation_taps; ++k) {
            // Distance of tap k from the interpolated point in 1/32 sample: phase 16 gives 16 for
            // tap 3 and -16 for tap 4, half a sample either side.
            const int b = i + 96 - 32 * k;
            if (b == 0) continue; // the centre tap of phase 0, set below
            const long double c = b / 32.0L;
            const long double w = std::cos(b * window_step);
            e[8 * i + k] = static_cast<float>(w * w * std::sin(c * pi) / (c * pi));
        }
    }
    e[3] = 1.0f;
    // Phase 32 is phase 0 one tap later.
    e[256] = 0.0f;
    for (int k = 0; k < 8; ++k) e[257 + k] = e[k];

    for (int j = 0; j < sinc_interpolation_phases; ++j) {
        float* phase = e + 8 * j;
        long double sum = 0;
        for (int k = 0; k < 8; ++k) sum += phase[k];
        // Dividing by the sum keeps a constant signal at its level in every phase; denormal
        // results become zero.
        for (int k = 0; k < 8; ++k) {
            const float v = static_cast<float>(phase[k] / sum);
            phase[k] = is_denormal(v) ? 0.0f : v;
        }
    }
    t.filled = true;
}

ULookup* ug_base::get_sinc_interpolation_table() {
    ULookup* t = nullptr;
    get_shared_lookup("Sine-C Interpolation", t, -1);
    if (t && !t->filled) fill_sinc_interpolation_table(*t);
    return t;
}
