#pragma once
// Standard MIDI File bytes for tests: chunks and a header over them.

#include <cstdint>
#include <vector>

namespace smf_bytes {

using bytes = std::vector<uint8_t>;

inline void put32(bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// A chunk whose header may announce another length than its data's.
inline bytes chunk(const char* id, const bytes& data, uint32_t length) {
    bytes b(id, id + 4);
    put32(b, length);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline bytes chunk(const char* id, const bytes& data) {
    return chunk(id, data, static_cast<uint32_t>(data.size()));
}

// Format 1: "MThd" announcing `tracks` and `division`, then the chunks.
inline bytes smf(uint16_t tracks, uint16_t division, const std::vector<bytes>& chunks) {
    bytes b = chunk("MThd", {0, 1, uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)});
    for (const bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

} // namespace smf_bytes
