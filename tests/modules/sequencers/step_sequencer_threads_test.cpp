// Patterns edited on the UI thread while the sequencer plays: each bar plays
// one whole copy, a later copy from the next bar on, and the newest last.
#include "tests/modules/sequencers/step_sequencer_fixture.h"

#include "tests/modules/midi/voice_fixture.h"
#include "tools/qvhost/alloc_tracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// The UI thread keeps publishing edits while blocks play: once running, the
// audio thread's blocks make no allocation and no free, and every bar that
// starts after an edit was published plays that edit or a newer one, in the
// sequencer and in a second engine object of its document (a voice's clone).
TEST(StepSequencerThreads, EditsPlayFromTheNextBarWithoutAllocating) {
    namespace track = qvhost::alloc_tracker;
    ASSERT_TRUE(track::available());
    sequencer_bench b;
    midi_log* clone_log = nullptr;
    b.add_sequencer(clone_log);
    // The logs' own growth is not the sequencers'.
    for (midi_log* log : {b.log, clone_log}) log->words.reserve(1 << 16);
    auto copy = [&](int version) {
        pattern_snapshot& s = b.doc.edit();
        s.patterns.clear();
        s.events.clear();
        s.add_pattern({ev(0, midi_word(0x90, 20 + version, 100)), ev(1, midi_word(0x80, 20 + version, 0))}, 6);
        s.tempo = 300.0; // bars of 2205 samples, ticks 367 or 368 apart
        b.doc.publish();
    };
    copy(0);
    b.rig.run(4096); // opened and playing

    constexpr int versions = 100, block = 512, blocks_per_edit = 3;
    std::atomic<int> blocks{0}, published{0};
    std::thread ui([&] {
        for (int v = 1; v < versions; ++v) {
            while (blocks.load() < v * blocks_per_edit) std::this_thread::yield();
            copy(v); // while the next block plays
            b.seq->SetTempo(300.0);
            published.store(v);
        }
    });
    struct mark {
        uint32_t time;
        int version;
    };
    std::vector<mark> marks; // the newest edit published before a block
    marks.reserve(4096);
    track::prime();
    track::reset();
    const auto play = [&] {
        marks.push_back({b.rig.now(), published.load()});
        track::arm("step sequencer block");
        b.rig.run(block);
        track::disarm();
        blocks.fetch_add(1);
    };
    for (int n = 0; published.load() < versions - 1; ++n) {
        // The host keeps within a few blocks of the editor, so edits land
        // all through the run.
        while (published.load() < n / blocks_per_edit - 1) std::this_thread::yield();
        play();
    }
    ui.join();
    for (int n = 0; n < 16; ++n) play(); // the last edit's bars
    EXPECT_EQ(track::count(), 0u) << "allocations or frees on the audio thread";

    for (const midi_log* log : {b.log, clone_log}) {
        SCOPED_TRACE(log == b.log ? "sequencer" : "clone");
        const auto notes = log->notes();
        int last = -1;
        size_t bars = 0;
        for (size_t i = 1; i + 1 < notes.size(); i += 2) {
            const uint32_t on = notes[i].word, off = notes[i + 1].word;
            ASSERT_EQ(on & 0xF0, 0x90u);
            ASSERT_EQ(off & 0xFFFF, 0x80u | (on & 0xFF00)) << "a bar mixes two copies";
            const int version = static_cast<int>(on >> 8 & 0x7F) - 20;
            ASSERT_GE(version, last) << "an older copy after a newer one";
            last = version;
            // The bar was taken a tick (at most 368 samples) before its first note.
            int due = 0;
            for (const mark& m : marks)
                if (m.time + 368 <= notes[i].time) due = m.version;
            ASSERT_GE(version, due) << "a bar starting after an edit plays an older copy, at " << notes[i].time;
            ++bars;
        }
        EXPECT_EQ(last, versions - 1);
        EXPECT_GT(bars, static_cast<size_t>(versions / 2));
    }
}
