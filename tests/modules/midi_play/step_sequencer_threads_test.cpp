// Patterns edited on the UI thread while the sequencer plays: each bar plays
// one whole copy, a later copy from the next bar on, and the newest last.
#include "tests/modules/midi_play/step_sequencer_fixture.h"

#include "tests/modules/midi_play/voice_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(StepSequencerThreads, EditedPatternsPlayWholeFromTheNextBar) {
    sequencer_bench b;
    auto copy = [&](int version) {
        pattern_snapshot& s = b.doc.edit();
        s.patterns.clear();
        s.events.clear();
        s.add_pattern({ev(0, midi_word(0x90, 20 + version, 100)), ev(1, midi_word(0x80, 20 + version, 0))}, 6);
        s.tempo = 300.0;
        b.doc.publish();
    };
    copy(0);
    b.rig.run(64);
    constexpr int versions = 100;
    std::atomic<bool> done{false};
    std::thread ui([&] {
        for (int v = 1; v < versions; ++v) {
            copy(v);
            b.seq->SetTempo(300.0);
        }
        done = true;
    });
    while (!done) b.rig.run(512);
    ui.join();
    b.rig.run(4096);

    const auto notes = b.log->notes();
    int last = -1;
    for (size_t i = 1; i + 1 < notes.size(); i += 2) {
        const uint32_t on = notes[i].word, off = notes[i + 1].word;
        ASSERT_EQ(on & 0xF0, 0x90u);
        ASSERT_EQ(off & 0xFFFF, 0x80u | (on & 0xFF00)) << "a bar mixes two copies";
        const int version = static_cast<int>(on >> 8 & 0x7F) - 20;
        ASSERT_GE(version, last) << "an older copy after a newer one";
        last = version;
    }
    EXPECT_EQ(last, versions - 1);
}
