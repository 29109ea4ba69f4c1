/*
 * Builds the byte forms a recording is made of: the two chunk headers, a millisecond time stamp
 * and one event with its delta.
 */
#include "modules/files/smf_record_format.h"

namespace smf_record {

std::array<uint8_t, header_bytes> header(uint32_t track_bytes) {
    // A header chunk of 8 bytes, the last two 0.
    std::array<uint8_t, header_bytes> h = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0,
                                           'M', 'T', 'r', 'k'};
    // Most significant byte first: 260 event bytes become 00 00 01 04.
    for (int i = 0; i < 4; ++i) h[20 + i] = static_cast<uint8_t>(track_bytes >> (24 - 8 * i));
    return h;
}

uint32_t milliseconds(uint32_t sample_time, double sample_rate) {
    // A rate under 1 or NaN counts as 1, so the division below never meets 0.
    const uint64_t rate = sample_rate >= 1 ? static_cast<uint64_t>(sample_rate) : 1;
    return static_cast<uint32_t>(uint64_t{sample_time} * 1000 / rate);
}

size_t encode_event(uint32_t word, uint32_t delta_ms, uint8_t* out) {
    uint8_t type = word & 0xF0;
    const uint8_t data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    if (type < 0x80 || type == 0xF0) return 0;
    if (type == 0x90 && data2 == 0) type = 0x80;
    size_t n = 0;
    // Leading groups that are 0 are left out: 200 ms gives 0x81 0x48.
    for (int shift = 28; shift > 0; shift -= 7)
        if (delta_ms >> shift) out[n++] = static_cast<uint8_t>(0x80 | ((delta_ms >> shift) & 0x7F));
    out[n++] = delta_ms & 0x7F;
    out[n++] = type;
    out[n++] = data1;
    if (type != 0xC0 && type != 0xD0) out[n++] = data2;
    return n;
}

} // namespace smf_record
