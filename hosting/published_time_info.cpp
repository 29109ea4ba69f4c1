#include "hosting/published_time_info.h"

#include <cstring>

void published_time_info::publish(const VstTimeInfo& info) {
    uint64_t w[words];
    std::memcpy(w, &info, sizeof w);
    const uint32_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    // Release on each word, not a fence (which the thread sanitizer cannot
    // follow): a reader that sees a new word also sees the odd count.
    for (int i = 0; i < words; ++i) words_[i].store(w[i], std::memory_order_release);
    // 0 stays "none yet", also once the count has gone round.
    sequence_.store(s + 2 == 0 ? 2 : s + 2, std::memory_order_release);
}

bool published_time_info::read(VstTimeInfo& into) const {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before == 0) return false;
        if (before & 1) continue;
        uint64_t w[words];
        for (int i = 0; i < words; ++i) w[i] = words_[i].load(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            std::memcpy(&into, w, sizeof w);
            return true;
        }
    }
    return false;
}

VstTimeInfo published_time_info::default_record() {
    VstTimeInfo t{};
    t.sampleRate = 44100.0;
    t.tempo = 120.0;
    return t;
}
