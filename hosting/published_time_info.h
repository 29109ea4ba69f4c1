#pragma once
// The time information a nested plug-in last got inside its process call,
// kept for the host calls it makes elsewhere: one writer (the audio thread)
// publishes a whole record without waiting, readers on any thread copy a
// whole one out (a sequence count around words that are atomics).

#include "framework/vst2/vst2_abi.h"

#include <atomic>
#include <cstdint>

class published_time_info {
public:
    // Audio thread.
    void publish(const VstTimeInfo& info);
    // Any thread: false when nothing was published yet (or a write kept
    // overlapping the copy).
    bool read(VstTimeInfo& into) const;
    void clear() { sequence_.store(0); }

    // Zeroed, except 44100 Hz and 120 beats per minute.
    static VstTimeInfo default_record();

private:
    static constexpr int words = sizeof(VstTimeInfo) / sizeof(uint64_t);
    static_assert(sizeof(VstTimeInfo) % sizeof(uint64_t) == 0);

    std::atomic<uint32_t> sequence_{0}; // odd while a write runs; 0: none yet
    std::atomic<uint64_t> words_[words] = {};
};
