#include "framework/random.h"

#include <atomic>

namespace qv {
namespace {
// Relaxed atomic so concurrent draws are not a data race; the sequence is
// only defined for one thread at a time.
std::atomic<uint32_t> g_state{1};
} // namespace

int rand15() {
    uint32_t s = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(s, std::memory_order_relaxed);
    return static_cast<int>((s >> 16) & 0x7FFF);
}

void srand15(uint32_t seed) {
    g_state.store(seed, std::memory_order_relaxed);
}
} // namespace qv
