#include "panel/skin_gamma.h"

#include <cmath>
#include <mutex>

namespace {
int32_t g_table[256];
int32_t m_table[256];
} // namespace

void build_gamma_tables() {
    // Every instance's start-up asks, perhaps on several threads at once.
    static std::once_flag built;
    std::call_once(built, [] {
        for (int i = 0; i < 256; ++i)
            g_table[i] = int32_t(std::pow(i * 0.003921568859368563, 2.200000047683716) * 16384 + 0.5);
        m_table[0] = 0;
        for (int i = 1; i < 256; ++i) m_table[i] = (g_table[i - 1] + g_table[i]) / 2;
    });
}

const int32_t* gamma_table() { return g_table; }
const int32_t* gamma_midpoints() { return m_table; }

int linear_to_byte(int32_t v) {
    if (v <= 0) return 0;
    // The largest d with M[d] < v, in eight halving steps.
    int d = 0;
    for (int step = 128; step >= 1; step >>= 1)
        if (d + step <= 255 && m_table[d + step] < v) d += step;
    return d;
}
