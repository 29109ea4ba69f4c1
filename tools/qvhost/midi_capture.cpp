/*
 * Writes recorded MIDI output as the bytes of a MIDI file or as text lines. Both functions work on
 * the absolute frames host_context stored and divide them by the sample rate, which must be the
 * one the render ran at and not zero.
 */
#include "tools/qvhost/midi_capture.h"
#include "framework/number_text.h"

#include <algorithm>
#include <cmath>

namespace qvhost {

namespace {

constexpr int ticks_per_quarter = 480;
constexpr double ticks_per_second = ticks_per_quarter * 2.0; // at 120 bpm

// Collects groups of seven bits from the low end, then writes them in reverse with the top bit set
// on all but the last. 200 is gathered as 48, 01 and written as 81 48. Five groups hold any 32-bit
// value, and 0 still yields one byte.
void put_vlq(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n-- > 0) b.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

int data_bytes(uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

std::vector<uint8_t> encode_midi_capture(const std::vector<host_context::midi_out_record>& records,
                                         double sample_rate) {
    std::vector<const host_context::midi_out_record*> sorted;
    // Pointers are sorted instead of records, so the caller's list must stay unchanged until the
    // track is built.
    for (const auto& r : records)
        if (r.data[0] >= 0x80 && r.data[0] < 0xF0) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->frame < b->frame; });

    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}; // 500000 us per quarter
    int64_t last_tick = 0;
    for (const auto* r : sorted) {
        // Frame 22050 at 44100 Hz is 0.5 s, so tick 480. Each delta is the difference of two
        // rounded absolute ticks, which keeps rounding errors from adding up over a long render.
        const int64_t tick = std::max<int64_t>(0, std::llround(r->frame / sample_rate * ticks_per_second));
        put_vlq(track, static_cast<uint32_t>(tick - last_tick));
        last_tick = tick;
        track.push_back(r->data[0]);
        for (int i = 1; i <= data_bytes(r->data[0]); ++i) track.push_back(r->data[i] & 0x7F);
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<uint8_t> b = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, ticks_per_quarter >> 8, ticks_per_quarter & 0xFF,
        'M', 'T', 'r', 'k'};
    const auto n = static_cast<uint32_t>(track.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(n >> s));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

std::string midi_capture_listing(const std::vector<host_context::midi_out_record>& records,
                                 double sample_rate) {
    std::string s = "# frame seconds status data1 data2\n";
    for (const auto& r : records)
        s += qv::format_c("%lld %.6f %02x %02x %02x\n", static_cast<long long>(r.frame),
                          r.frame / sample_rate, r.data[0], r.data[1], r.data[2]);
    return s;
}

} // namespace qvhost
