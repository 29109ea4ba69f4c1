// The step sequencer against a pattern document double: its clock, the bar
// it plays, transposition, MIDI sync and the song.
#include "tests/modules/sequencers/step_sequencer_fixture.h"

#include "tests/modules/midi/voice_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using entry = midi_log::entry;

// Tick k of the internal clock at 120 bpm and 44.1 kHz.
uint32_t tick_time(int k) {
    return static_cast<uint32_t>(std::floor(k * 918.75));
}

void run_to(sequencer_bench& b, uint32_t t) {
    if (t > b.rig.now()) b.rig.run(static_cast<int>(t - b.rig.now()), 4096);
}

void one_pattern(pattern_document& doc, const std::vector<MidiEvent>& bar, int length) {
    pattern_snapshot& s = doc.edit();
    s.add_pattern(bar, length);
    doc.publish();
}

} // namespace

TEST(StepSequencer, InternalClockTicksWithoutDriftAndTheTempoIsClamped) {
    sequencer_bench b;
    one_pattern(b.doc, {}, 96);
    run_to(b, tick_time(10000) + 1);
    const auto clocks = b.log->clock_times();
    ASSERT_EQ(clocks.size(), 10001u);
    for (int k = 0; k <= 10000; ++k) ASSERT_EQ(clocks[static_cast<size_t>(k)], tick_time(k)) << k;
    EXPECT_EQ(clocks[1], 918u);
    EXPECT_EQ(clocks[4], 3675u);
    EXPECT_EQ(clocks[10000], 9187500u);
    EXPECT_EQ(b.log->notes().front(), (entry{0, 0xFA})) << "Start at open";

    const struct {
        double bpm;
        float period;
    } rows[] = {{0.0, 110250.0f}, {-5.0, 110250.0f}, {std::numeric_limits<double>::quiet_NaN(), 110250.0f},
                {500.0, 367.5f},  {300.0, 367.5f},  {60.0, 1837.5f}};
    for (const auto& r : rows) {
        b.seq->SetTempo(r.bpm);
        EXPECT_FLOAT_EQ(b.seq->tick_period(), r.period) << r.bpm;
    }
}

// Notes transposed by the last note on "MIDI In", each note-off matching its
// note-on; a note-off of a silent note and a note past 127 send nothing.
TEST(StepSequencer, TransposesNoteOnsAndMatchesTheirNoteOffs) {
    sequencer_bench b;
    one_pattern(b.doc,
                {ev(0, midi_word(0x90, 60, 100)), ev(6, midi_word(0x80, 60, 64)), ev(0, midi_word(0x80, 61, 64)),
                 ev(0, midi_word(0x90, 200, 100)), ev(0, midi_word(0xB0, 1, 5))},
                24);
    b.rig.run(1);
    b.midi_in(midi_word(0x93, 62, 1)); // any channel and velocity
    run_to(b, tick_time(31));
    const std::vector<entry> expected{
        {0, 0xFA},
        {0, midi_word(0x90, 60, 100)},
        {tick_time(6), midi_word(0x80, 60, 64)},
        {tick_time(6), midi_word(0xB0, 1, 5)},
        {tick_time(24), midi_word(0x90, 62, 100)},
        {tick_time(30), midi_word(0x80, 62, 64)},
        {tick_time(30), midi_word(0xB0, 1, 5)},
    };
    EXPECT_EQ(b.log->notes(), expected);
}

TEST(StepSequencer, MidiInSyncFollowsStartStopAndContinue) {
    sequencer_bench b(ug_step_sequencer::midi_in_clock, 4); // "Channel" 5
    one_pattern(b.doc, {ev(0, midi_word(0x90, 60, 100)), ev(4, midi_word(0x80, 60, 64))}, 12);
    b.rig.run(1);
    b.midi_in(0xF8); // stopped: ignored
    b.midi_in(0xFA);
    for (int i = 0; i < 3; ++i) b.midi_in(0xF8);
    b.midi_in(0xFC); // silences the note
    b.midi_in(0xF8); // ignored
    b.midi_in(0xFB);
    b.midi_in(0xF8);
    b.midi_in(0xF8); // the note-off is due; its note is silent already
    b.midi_in(midi_word(0x90, 61, 100));
    b.midi_in(0xFA); // restarts the bar
    b.midi_in(0xF8);
    std::vector<uint32_t> words;
    for (const entry& e : b.log->words) words.push_back(e.word);
    const std::vector<uint32_t> expected{0xFA, 0xF8, midi_word(0x94, 60, 100), 0xF8, 0xF8, 0xFC,
                                         midi_word(0x84, 60, 0), 0xFB, 0xF8, 0xF8, 0xFA, 0xF8,
                                         midi_word(0x94, 61, 100)};
    EXPECT_EQ(words, expected);
}

TEST(StepSequencer, InternalSyncIgnoresMidiClockMessagesButTransposes) {
    sequencer_bench b(ug_step_sequencer::internal_clock, -1);
    one_pattern(b.doc, {ev(0, midi_word(0x90, 60, 100)), ev(1, midi_word(0x80, 60, 64))}, 6);
    b.rig.run(1);
    for (uint32_t w : {0xFCu, 0xF8u, 0xFAu, 0xFBu, midi_word(0x90, 48, 90)}) b.midi_in(w);
    run_to(b, tick_time(7));
    EXPECT_EQ(b.log->clock_times().size(), 7u);
    const std::vector<entry> expected{{0, 0xFA},
                                      {0, midi_word(0x90, 60, 100)},
                                      {tick_time(1), midi_word(0x80, 60, 64)},
                                      {tick_time(6), midi_word(0x90, 48, 100)}};
    EXPECT_EQ(b.log->notes(), expected);
}

// A song of pattern 1 then an empty entry: one bar of pattern 1, then empty
// bars of 6 ticks; the beat lamp is lit in ticks 0..11 and 48..59.
TEST(StepSequencer, SongEndsAtAnEmptyEntryAndTheBeatLampFollowsTheBar) {
    sequencer_bench b;
    pattern_snapshot& s = b.doc.edit();
    s.add_pattern({}, 24);
    s.add_pattern({ev(0, midi_word(0x90, 60, 100)), ev(6, midi_word(0x80, 60, 64))}, 96);
    s.song_mode = true;
    s.current_pattern = -1;
    s.song[0] = 1;
    s.song[1] = -1;
    b.doc.publish();
    for (int k = 0; k < 96; ++k) {
        run_to(b, tick_time(k) + 1);
        ASSERT_EQ(b.seq->beat_value(), k % 48 < 12 ? 100 : 0) << "tick " << k;
        if (k < 95) {
            ASSERT_EQ(b.seq->song_position(), 0) << "tick " << k;
        }
    }
    for (int k = 96; k < 130; ++k) {
        run_to(b, tick_time(k) + 1);
        ASSERT_EQ(b.seq->tick_counter(), (k - 96 + 1) % 6) << "tick " << k;
    }
    EXPECT_EQ(b.seq->song_position(), 1);
    const std::vector<entry> expected{
        {0, 0xFA}, {0, midi_word(0x90, 60, 100)}, {tick_time(6), midi_word(0x80, 60, 64)}};
    EXPECT_EQ(b.log->notes(), expected);
}

// A bar of 0 ticks counts as the empty bar; a negative delta fires at once.
TEST(StepSequencer, BarsOfNoLengthStillEnd) {
    sequencer_bench b;
    one_pattern(b.doc, {ev(-3, midi_word(0x90, 60, 100))}, 0);
    run_to(b, tick_time(12) + 1);
    const std::vector<entry> expected{{0, 0xFA}, {0, midi_word(0x90, 60, 100)},
                                      {tick_time(6), midi_word(0x90, 60, 100)},
                                      {tick_time(12), midi_word(0x90, 60, 100)}};
    EXPECT_EQ(b.log->notes(), expected);
}

// Voice clones and the module of a rebuilt engine share the document's
// copies: each plays the copy taken last, whichever of them took it.
TEST(StepSequencer, EveryEngineObjectOfTheDocumentPlaysTheCopyTakenLast) {
    sequencer_bench b;
    midi_log* clone_log = nullptr;
    b.add_sequencer(clone_log);
    one_pattern(b.doc, {ev(0, midi_word(0x90, 60, 100))}, 6);
    run_to(b, tick_time(6) + 1);
    one_pattern(b.doc, {ev(0, midi_word(0x90, 61, 100))}, 6); // during the second bar
    run_to(b, tick_time(12) + 1);
    const std::vector<entry> expected{{0, 0xFA},
                                      {0, midi_word(0x90, 60, 100)},
                                      {tick_time(6), midi_word(0x90, 60, 100)},
                                      {tick_time(12), midi_word(0x90, 61, 100)}};
    EXPECT_EQ(b.log->notes(), expected);
    EXPECT_EQ(clone_log->notes(), expected);
}
