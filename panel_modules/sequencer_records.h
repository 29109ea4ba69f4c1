#pragma once
// What the sequencer documents' readers share: counted lists of stored
// records, which are outside input. Loading thread (the UI thread).

#include "engine/pattern_snapshot.h"
#include "framework/CArchive.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sequencer_records {

// A stored count of records of record_bytes each: a negative one reads
// nothing, one past the archive's bytes ends the load with its error.
inline int32_t read_count(CArchive& ar, uint64_t record_bytes) {
    int32_t n = 0;
    ar >> n;
    n = std::max(n, 0);
    ar.EnsureAvailable(static_cast<uint64_t>(n), record_bytes);
    return n;
}

inline int32_t read_int(CArchive& ar) {
    int32_t v = 0;
    ar >> v;
    return v;
}

// Song entries and patterns: -1 (none) to 31.
inline int held_pattern(int32_t stored) {
    return stored < 0 ? -1 : std::min(stored, 31);
}

// Steps of a pattern: 0 to 32.
inline int held_step_count(int32_t stored) {
    return std::clamp(stored, 0, 32);
}

// Appends a bar's events in time order, each counted from the one before.
class bar_writer {
public:
    explicit bar_writer(std::vector<MidiEvent>& events) : events_(events) {}
    void add(int32_t tick, uint32_t message) {
        events_.push_back({tick - last_, 0, message});
        last_ = tick;
    }

private:
    std::vector<MidiEvent>& events_;
    int32_t last_ = 0;
};

// Channel index 0; the engine puts its own channel in.
inline uint32_t note_on(int note, int velocity) {
    return 0x90u | static_cast<uint32_t>(note) << 8 | static_cast<uint32_t>(velocity) << 16;
}
inline uint32_t note_off(int note, int velocity) {
    return 0x80u | static_cast<uint32_t>(note) << 8 | static_cast<uint32_t>(velocity) << 16;
}
inline uint32_t modulation(int value) {
    return 0xB0u | 1u << 8 | static_cast<uint32_t>(value) << 16;
}

} // namespace sequencer_records
