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

// The same generator with a state of its own, for sequences that must be
// the same on every run and in every instance whatever else draws.
class rand15_sequence {
public:
    explicit rand15_sequence(uint32_t seed) : state_(seed) {}
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};
} // namespace qv
