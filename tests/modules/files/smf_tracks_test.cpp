// The MIDI file player's reader and timing: running status within and
// across tracks, one-byte messages, tempo events, skipped chunks, damaged
// files that must stay inside the image, and the tick timing.

#include "modules/files/smf_timing.h"
#include "modules/files/smf_tracks.h"
#include "tests/modules/files/smf_bytes_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smf_bytes;

struct recorder : smf_sink {
    std::vector<std::pair<uint32_t, uint32_t>> words; // tick, word
    std::vector<uint32_t> tempos;
    uint32_t at = 0;
    void midi(uint32_t word) override { words.emplace_back(at, word); }
    void tempo(uint32_t us) override { tempos.push_back(us); }
};

// Plays every tick an event is due, as the module's wake-ups do. The tick
// count is bounded so a reader that never ends fails rather than hangs.
recorder play_all(smf_tracks& t) {
    recorder r;
    uint32_t tick = 0;
    for (int steps = 0; steps < 100000; ++steps) {
        r.at = tick;
        const uint32_t next = t.play_tick(tick, r);
        if (next == smf_tracks::no_tick) {
            EXPECT_TRUE(t.ended());
            return r;
        }
        EXPECT_GT(next, tick);
        tick = next;
    }
    ADD_FAILURE() << "no end";
    return r;
}

} // namespace

TEST(SmfTracks, RunningStatusPerTrackAndOneByteMessages) {
    smf_tracks t;
    ASSERT_TRUE(t.load(smf(2, 96,
                           {chunk("MTrk", {0, 0x91, 60, 100, 10, 62, 90,          // running status on channel 2
                                           5, 0xC9, 7, 0, 0xD3, 5, 0x81, 0x00, 64}), // one-byte messages
                            chunk("XXXX", {1, 2, 3}),
                            chunk("MTrk", {3, 0x80, 60, 0, 20, 61, 0})})));
    EXPECT_EQ(t.rewind(), 1); // the chunk between the tracks, skipped
    const recorder r = play_all(t);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0, 0x643C91}, {3, 0x3C80}, {10, 0x5A3E91}, {15, 0x07C9}, {15, 0x05D3}, {23, 0x3D80}, {143, 0x0040D3}};
    EXPECT_EQ(r.words, want);
    // Played again from the start: the same.
    EXPECT_EQ(t.rewind(), 1);
    EXPECT_EQ(play_all(t).words, want);
}

TEST(SmfTracks, MetaAndSystemEventsEndTheRunningStatus) {
    smf_tracks t;
    ASSERT_TRUE(t.load(smf(1, 96,
                           {chunk("MTrk", {0,    0x90, 60,   100,  0,    0xFF, 0x51, 3, 0x07, 0xA1, 0x20, // 500,000 us
                                           0,    61,   100,  // no running status: read, not sent
                                           0,    0xFF, 0x51, 3,    0,    0,    0,    // tempo 0: ignored
                                           0,    0xFF, 0x51, 2,    1,    2,          // short tempo: ignored
                                           0,    0xF0, 2,    0x7E, 0xF7, 0,    0x92, 0xC8, 0xFF})}))); // data masked
    t.rewind();
    const recorder r = play_all(t);
    EXPECT_EQ(r.tempos, std::vector<uint32_t>{500000});
    ASSERT_EQ(r.words.size(), 2u);
    EXPECT_EQ(r.words[0].second, 0x643C90u);
    EXPECT_EQ(r.words[1].second, 0x7F4892u);
}

TEST(SmfTracks, DamagedFilesStayInsideTheImage) {
    const bytes note = {0, 0x90, 60, 100};
    const struct {
        const char* what;
        bytes file;
        bool loads;
        size_t tracks, notes;
    } rows[] = {
        {"no MThd", bytes{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, false, 0, 0},
        {"header cut short", bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, false, 0, 0},
        {"division 0", smf(1, 0, {chunk("MTrk", note)}), false, 0, 0},
        {"division 12", smf(1, 12, {chunk("MTrk", note)}), true, 1, 1},
        {"a track's length past the file", smf(1, 96, {chunk("MTrk", note, 1000)}), true, 1, 1},
        {"more tracks announced than held", smf(5, 96, {chunk("MTrk", note), chunk("MTrk", note)}), true, 2, 2},
        {"a track cut inside a message", smf(1, 96, {chunk("MTrk", {0, 0x90, 60, 100, 0, 0x90, 61})}), true, 1, 1},
        {"a 5-byte number", smf(1, 96, {chunk("MTrk", {0, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 61, 1})}),
         true, 1, 1},
        {"a meta event longer than its track", smf(1, 96, {chunk("MTrk", {0, 0xFF, 0x01, 0x7F, 'a', 0, 0x90, 60, 1})}),
         true, 1, 0},
        {"a delta past the last tick", [] {
             // 16 of the longest deltas pass 2^32 ticks: the track ends there.
             bytes t = {0, 0x90, 60, 1};
             for (int i = 0; i < 16; ++i) t.insert(t.end(), {0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
             t.insert(t.end(), {0x90, 61, 1});
             return smf(1, 96, {chunk("MTrk", t)});
         }(),
         true, 1, 1},
        {"a chunk header cut short", [&] {
             bytes b = smf(1, 96, {chunk("MTrk", note)});
             b.resize(b.size() - 6);
             return b;
         }(),
         true, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        smf_tracks t;
        ASSERT_EQ(t.load(r.file), r.loads);
        if (!r.loads) continue;
        t.rewind();
        EXPECT_EQ(t.track_count(), r.tracks);
        EXPECT_EQ(play_all(t).words.size(), r.notes);
    }
}

TEST(SmfTiming, TicksClocksAndTempoLimits) {
    const smf_timing ppq = smf_timing::from(96, 120, 44100);
    EXPECT_DOUBLE_EQ(ppq.samples_per_tick, 229.6875);
    EXPECT_EQ(ppq.clock_ticks, 4u);
    EXPECT_EQ(smf_timing::from(12, 120, 44100).clock_ticks, 1u); // below 24 ticks a quarter
    EXPECT_DOUBLE_EQ(smf_timing::bpm_of_tempo_event(500000), 120.0);
    EXPECT_NEAR(smf_timing::bpm_of_tempo_event(666667), 89.99996, 1e-5);
    EXPECT_DOUBLE_EQ(smf_timing::limit_bpm(smf_timing::bpm_of_tempo_event(100000)), 300.0);
    EXPECT_DOUBLE_EQ(smf_timing::limit_bpm(0.05 * 100), 10.0);
    EXPECT_DOUBLE_EQ(smf_timing::from(96, 5, 44100).samples_per_tick, 44100 / (10 * 96 / 60.0));
    // 25 frames of 40 ticks: 1 ms ticks whatever the tempo; clocks 24 a quarter.
    const smf_timing smpte = smf_timing::from(0xE728, 120, 44100);
    EXPECT_DOUBLE_EQ(smpte.samples_per_tick, 44.1);
    EXPECT_EQ(smpte.clock_ticks, 20u);
    EXPECT_DOUBLE_EQ(smf_timing::from(0xE728, 60, 48000).samples_per_tick, 48.0);
    EXPECT_EQ(smf_timing::from(0xE728, 60, 48000).clock_ticks, 41u);
}
