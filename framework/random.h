#pragma once
// The C runtime's classic 15-bit generator: one process-wide state,
// state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
// Not thread-safe by design; the engine and UI code that draw from it
// expect the one shared sequence.

#include <cstdint>

namespace qv {
constexpr int rand_max = 0x7FFF;
int rand15();
void srand15(uint32_t seed);
} // namespace qv
