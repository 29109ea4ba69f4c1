// The MIDI recorder's bytes, and its file read back by the player's reader.

#include "modules/files/smf_record_format.h"
#include "modules/files/smf_tracks.h"

#include <gtest/gtest.h>
#include <vector>

using bytes = std::vector<uint8_t>;

namespace {
// The encoder returns how many bytes it wrote. For a message that is not recorded this is 0 and
// the result is empty.
bytes encoded(uint32_t word, uint32_t delta) {
    uint8_t out[smf_record::max_event_bytes];
    return bytes(out, out + smf_record::encode_event(word, delta, out));
}
} // namespace

// Data bytes are masked to 7 bits, so 0xFF becomes 0x7F. A delta takes 7 bits a byte: 0x0FFFFFFF
// fills four bytes, while 0xFFFFFFFF needs a fifth, whose leading 0x8F carries the top four bits.
TEST(SmfRecordFormat, EventsAsWritten) {
    const struct {
        uint32_t word, delta;
        bytes want;
    } rows[] = {
        {0x643C90, 0, {0x00, 0x90, 60, 100}},
        {0x003C90, 1000, {0x87, 0x68, 0x80, 60, 0}}, // velocity 0: a note-off
        {0x004092, 0, {0x00, 0x80, 64, 0}},          // channel 3 too, written on channel 1
        {0x0007C9, 0, {0x00, 0xC0, 7}},              // program change on channel 10: one data byte
        {0x0005D0, 0, {0x00, 0xD0, 5}},
        {0x0000F8, 0, {}},                          // clock
        {0x0000F0, 0, {}},                          // system exclusive
        {0xFFFFFFB1, 0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 0x7F, 0x7F}},
        {0x3C90, 0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}},
    };
    for (const auto& r : rows) EXPECT_EQ(encoded(r.word, r.delta), r.want) << std::hex << r.word;
    EXPECT_EQ(smf_record::milliseconds(44100, 44100), 1000u);
    EXPECT_EQ(smf_record::milliseconds(44100u * 600, 44100), 600000u); // ten minutes in
    // The result is cut, not rounded: 4000000000 / 44.1 is 90702947.8. Samples times 1000 no
    // longer fit 32 bits here, nor in the ten-minute case.
    EXPECT_EQ(smf_record::milliseconds(4000000000u, 44100), 90702947u);
}

// A length with four different bytes shows that it is stored with the highest byte first.
TEST(SmfRecordFormat, HeaderAndEndOfTrackExact) {
    const auto h = smf_record::header(0x01020304);
    EXPECT_EQ(bytes(h.begin(), h.end()), (bytes{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0, 'M',
                                                'T', 'r', 'k', 1, 2, 3, 4}));
    EXPECT_EQ(bytes(smf_record::end_of_track.begin(), smf_record::end_of_track.end()), (bytes{0, 0xFF, 0x2F, 0}));
}

// What the recorder writes, the player reads back: the same messages on
// channel 1 at the same milliseconds.
TEST(SmfRecordFormat, ThePlayerReadsTheRecordersFile) {
    const struct {
        uint32_t ms, word;
    } events[] = {{0, 0x643C90}, {5, 0x0007C3}, {1000, 0x003C90}, {1000, 0x7F0AB5}, {70000, 0x402095}};
    bytes track;
    uint32_t last = 0;
    for (const auto& e : events) {
        // The file stores distances, so the times 0, 5, 1000, 1000, 70000 become deltas 0, 5, 995,
        // 0, 69000. The subtraction is unsigned and needs the events in rising order.
        const bytes b = encoded(e.word, e.ms - last);
        track.insert(track.end(), b.begin(), b.end());
        last = e.ms;
    }
    track.insert(track.end(), smf_record::end_of_track.begin(), smf_record::end_of_track.end());
    // The header comes last because it needs the length of the finished track, end of track
    // included.
    const auto h = smf_record::header(static_cast<uint32_t>(track.size()));
    bytes file(h.begin(), h.end());
    file.insert(file.end(), track.begin(), track.end());

    struct sink : smf_sink {
        std::vector<std::pair<uint32_t, uint32_t>> got;
        uint32_t at = 0;
        void midi(uint32_t w) override { got.emplace_back(at, w); }
        void tempo(uint32_t) override {}
    } s;
    smf_tracks t;
    ASSERT_TRUE(t.load(file));
    // The return value counts skipped chunks, and this file has none.
    EXPECT_EQ(t.rewind(), 0);
    // Each call plays what is due at the tick and returns the next tick with an event, or no_tick
    // at the end. A tick is one millisecond with the recorder's division, so ticks compare
    // directly with the times above.
    for (uint32_t tick = 0; tick != smf_tracks::no_tick;) {
        s.at = tick;
        tick = t.play_tick(tick, s);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0, 0x643C90}, {5, 0x0007C0}, {1000, 0x003C80}, {1000, 0x7F0AB0}, {70000, 0x402090}};
    EXPECT_EQ(s.got, want);
}
