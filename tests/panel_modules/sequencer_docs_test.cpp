// The pattern sequencer documents: their parameters' texts and
// editability, the bars they hand the engine, pattern and song edits,
// copying, and what they read of stored documents of every version.
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/document_file_version.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "modules/sequencers/ug_step_sequencer.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/CStepSeq2.h"
#include "panel_modules/parameter_sequencer.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tools/patchbuilder/patch_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace panel_module_test;

namespace {

// A bar event at its tick from the bar start.
struct at_tick {
    // Counted from the start of the bar, whereas a MidiEvent holds the distance from the event
    // before it.
    int32_t tick;
    // A packed MIDI message: status in the low byte, then the note or controller number, then the
    // velocity or value.
    uint32_t word;
    bool operator==(const at_tick&) const = default;
};

// Lets a failed comparison print readable events. The stream goes back to decimal so that the next
// tick is not printed in hex.
std::ostream& operator<<(std::ostream& o, const at_tick& e) {
    return o << "{" << e.tick << ", 0x" << std::hex << e.word << std::dec << "}";
}

// Note-on for the first channel: on(48, 100) is 0x90 | 0x3000 | 0x640000 = 0x643090.
uint32_t on(int note, int velocity) { return 0x90u | note << 8 | velocity << 16; }
// The note-off carries a velocity too; the tests expect it to repeat the one the note was started
// with.
uint32_t off(int note, int velocity) { return 0x80u | note << 8 | velocity << 16; }
// Controller 1, the modulation wheel: mod(64) is 0xB0 | 0x100 | 0x400000 = 0x4001B0.
uint32_t mod(int value) { return 0xB0u | 1u << 8 | value << 16; }

std::vector<at_tick> bar_of(const CPattSeq& s, int pattern, int32_t& length) {
    std::vector<MidiEvent> events;
    s.GetPatternEvents(pattern, events, length);
    std::vector<at_tick> out;
    int32_t t = 0;
    // Adds up the deltas: 0, 0, 11, 1, 5 become ticks 0, 0, 11, 12, 17.
    for (const MidiEvent& e : events) out.push_back({t += e.delta, e.message});
    return out;
}

class Sequencers : public engine_panel_rig {
protected:
    CStepSeq2* step() { return add_as<CStepSeq2>("Step Sequencer"); }
    CDrumSeq* drum() { return add_as<CDrumSeq>("Drum Sequencer"); }
    static parameter_sequencer* setting(CPattSeq* s, int n) { return s->GetSetting(n); }
    // Steps of the current pattern: notes (and slides) from step 0.
    static void steps(CStepSeq2* s, std::vector<std::pair<int, bool>> notes, std::vector<int> mods = {}) {
        // The count comes first so that each step selected below lies inside the pattern. Velocity
        // is not touched, and the last step stays selected afterwards.
        s->SetStepCount(static_cast<int>(notes.size()));
        for (size_t i = 0; i < notes.size(); ++i) {
            s->SetStepNum(static_cast<int>(i));
            s->SetNote(notes[i].first);
            s->SetSlide(notes[i].second);
            // Steps beyond the end of mods keep the modulation they had, which matters when a test
            // calls this again on the same sequencer.
            if (i < mods.size()) s->SetModulation(mods[i]);
        }
    }
};

} // namespace

TEST_F(Sequencers, NotesShowAsNamesAndTypedNamesGiveNotes) {
    CStepSeq2* s = step();
    ASSERT_NE(s, nullptr);
    parameter_sequencer* note = setting(s, parameter_sequencer::note);
    // The octave is the note divided by 12 and the name its remainder: 61 = 5 * 12 + 1 is C#5 and
    // 127 = 10 * 12 + 7 is G10. -1 is a rest, shown as stars.
    const struct {
        int note;
        const char* shown;
    } shown[] = {{48, "C4"}, {61, "C#5"}, {-1, "***"}, {0, "C0"}, {127, "G10"}};
    for (const auto& c : shown) {
        s->SetNote(c.note);
        EXPECT_EQ(note->GetValueText(), c.shown) << c.note;
    }
    // A#3 is 3 * 12 + 10 = 46. B10 would be 131 and is held at 127, H is no note name and gives a
    // rest, and lower case is accepted.
    const struct {
        const char* typed;
        int note;
    } typed[] = {{"A#3", 46}, {"B10", 127}, {"H2", -1}, {"c5", 60}};
    for (const auto& c : typed) {
        note->SetValueText(c.typed);
        EXPECT_EQ(s->EditedStep()->note, c.note) << c.typed;
    }
    s->SetTempo(120);
    EXPECT_EQ(setting(s, parameter_sequencer::bpm)->GetValueText(), "120.0");
    setting(s, parameter_sequencer::bpm)->SetValueText("87.25");
    EXPECT_FLOAT_EQ(s->GetTempo(), 87.25f);
    // The text has one decimal while the tempo keeps both. 87.25 is exact in binary, so rounding
    // meets a tie and goes to the even digit.
    EXPECT_EQ(setting(s, parameter_sequencer::bpm)->GetValueText(), "87.2");
    // The order gives the values: 0 is pattern mode and 1 is song mode, which the next test enters
    // by typing "1".
    EXPECT_EQ(setting(s, parameter_sequencer::mode)->GetEnumList(), "Patt Mode,Song Mode");
    EXPECT_EQ(note->GetHint(), "Note");
}

TEST_F(Sequencers, StepParametersNeedAPatternAndBarNeedsSongMode) {
    CStepSeq2* s = step();
    using p = parameter_sequencer;
    const int step_settings[] = {p::step_num, p::step_count, p::note, p::velocity, p::modulation, p::slide};
    for (int n : step_settings) EXPECT_TRUE(setting(s, n)->IsEditable()) << n;
    // A new sequencer is in pattern mode, where there is no bar to choose.
    EXPECT_FALSE(setting(s, p::bar)->IsEditable());
    // -1 selects no pattern, which leaves the step settings with nothing to act on.
    s->SetPattern(-1);
    for (int n : step_settings) EXPECT_FALSE(setting(s, n)->IsEditable()) << n;
    // The pattern setting in particular must stay editable, or there would be no way back from -1
    // through the parameters.
    for (int n : {p::bpm, p::pattern, p::mode}) EXPECT_TRUE(setting(s, n)->IsEditable()) << n;
    s->SetNote(60); // nothing to edit
    EXPECT_EQ(s->EditedStep(), nullptr);
    setting(s, p::mode)->SetValueText("1");
    EXPECT_TRUE(s->IsSongMode());
    EXPECT_TRUE(setting(s, p::bar)->IsEditable());
}

TEST_F(Sequencers, StepPatternsPlaySlidesModulationAndRests) {
    CStepSeq2* s = step();
    int32_t length = 0;
    // A slide into the same note holds it; the next note starts fresh.
    steps(s, {{48, true}, {48, false}, {50, false}});
    // A step lasts 6 ticks and a plain note ends one tick before its step does. Step 0 slides into
    // step 1, so note 48 runs on to tick 11; step 2 starts at 12 and ends at 17. The modulation is
    // sent at the bar's start even when it is 0.
    EXPECT_EQ(bar_of(*s, 1, length),
              (std::vector<at_tick>{{0, mod(0)}, {0, on(48, 100)}, {11, off(48, 100)}, {12, on(50, 100)},
                                    {17, off(50, 100)}}));
    EXPECT_EQ(length, 18);
    // A last sliding step ends one tick after the bar's steps.
    steps(s, {{48, false}, {50, true}});
    // Two steps make 12 ticks. The last one slides, so its note-off falls on 13 instead of 11, and
    // the bar is lengthened to 13 to contain it.
    EXPECT_EQ(bar_of(*s, 1, length).back(), (at_tick{13, off(50, 100)}));
    EXPECT_EQ(length, 13);
    // Modulation only where it changes.
    steps(s, {{48, false}, {48, false}, {48, false}}, {0, 0, 64});
    // Keeps the control changes only. Steps 0 and 1 share the value 0, so nothing is sent at tick
    // 6, and 64 follows at tick 12.
    std::vector<at_tick> controllers;
    for (const at_tick& e : bar_of(*s, 1, length))
        if ((e.word & 0xF0) == 0xB0) controllers.push_back(e);
    EXPECT_EQ(controllers, (std::vector<at_tick>{{0, mod(0)}, {12, mod(64)}}));
    // A rest ends a held note where it starts.
    steps(s, {{52, true}, {-1, false}}, {0, 0});
    // The slide has no note to run into, so 52 ends at tick 6 where the rest begins. The rest
    // still takes its 6 ticks, giving a length of 12.
    EXPECT_EQ(bar_of(*s, 1, length), (std::vector<at_tick>{{0, mod(0)}, {0, on(52, 100)}, {6, off(52, 100)}}));
    EXPECT_EQ(length, 12);
    // Legato into a new note: its note-on first, then the held one's off.
    steps(s, {{40, true}, {43, false}}, {0, 0});
    // At tick 6 both events share a tick, so their order in the list is what makes the notes
    // overlap.
    EXPECT_EQ(bar_of(*s, 1, length),
              (std::vector<at_tick>{{0, mod(0)}, {0, on(40, 100)}, {6, on(43, 100)}, {6, off(40, 100)},
                                    {11, off(43, 100)}}));
    EXPECT_LE(static_cast<int>(bar_of(*s, 1, length).size()), s->MaxBarEvents());
}

TEST_F(Sequencers, ANewDrumSequencerPlaysTheDefaultGrooveAndAccentsLouder) {
    CDrumSeq* d = drum();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CurrentPattern(), 1);
    EXPECT_FLOAT_EQ(d->GetTempo(), 120.0f);
    int32_t length = 0;
    std::vector<at_tick> bar = bar_of(*d, 1, length);
    // 16 steps of 6 ticks each.
    EXPECT_EQ(length, 96);
    ASSERT_GE(bar.size(), 4u);
    // Drum notes last a single tick. Note 46 at tick 12 is on step 2, as 2 * 6 = 12.
    EXPECT_EQ(bar[0], (at_tick{0, on(35, 90)}));
    EXPECT_EQ(bar[1], (at_tick{1, off(35, 90)}));
    EXPECT_EQ(bar[2], (at_tick{12, on(46, 90)}));
    EXPECT_EQ(bar[3], (at_tick{13, off(46, 90)}));
    // The accent row plays no note of its own; it raises the velocity of whatever sounds on the
    // step.
    d->SelectRow(CDrumSeq::accent_row);
    d->SetStep(4, true);
    bar = bar_of(*d, 1, length);
    std::vector<at_tick> at_step_4;
    // Step 4 starts at tick 4 * 6 = 24, and its notes end at 25. Both drums there go from velocity
    // 90 to 110.
    for (const at_tick& e : bar)
        if (e.tick == 24 || e.tick == 25) at_step_4.push_back(e);
    EXPECT_EQ(at_step_4, (std::vector<at_tick>{{24, on(35, 110)}, {24, on(38, 110)}, {25, off(35, 110)},
                                               {25, off(38, 110)}}));
    // Every row on every step stays within what the engine was told.
    for (int r = 0; r < CDrumSeq::row_count; ++r) {
        d->SelectRow(r);
        for (int i = 0; i < CDrumSeq::step_buttons; ++i) d->SetStep(i, true);
    }
    d->SetStepCount(32);
    // The loop above reaches just the 16 steps that have buttons, so the others are written as
    // whole words. 0x1FFFF sets the low 17 bits, one for each row.
    for (int i = 16; i < 32; ++i) d->SetStepWord(1, i, 0x1FFFF);
    EXPECT_LE(static_cast<int>(bar_of(*d, 1, length).size()), d->MaxBarEvents());
}

TEST_F(Sequencers, PatternsAreHeldAndSongModeWritesTheSong) {
    CStepSeq2* s = step();
    // Pattern numbers run from 0 to 31, with -1 for none; anything outside is held at the nearer
    // end.
    s->SetPattern(40);
    EXPECT_EQ(s->CurrentPattern(), 31);
    s->SetPattern(-5);
    EXPECT_EQ(s->CurrentPattern(), -1);
    EXPECT_EQ(s->GetStepCount(), 0);
    const pattern_snapshot* copy = s->GetPatternSnapshots().take_newest();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->current_pattern, -1);
    int32_t count = 0, length = 0;
    // With no pattern the bar is silent but still lasts 6 ticks, the length of one step, rather
    // than nothing.
    copy->bar_events(copy->current_pattern, count, length);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(length, 6);
    s->SetSongMode(true);
    s->SetBar(5);
    // In song mode, choosing a pattern also writes it into the song at the current bar. Bar 0
    // still holds its initial 1, which shows that no other bar was meant.
    s->SetPattern(3);
    EXPECT_EQ(s->GetSongEntry(5), 3);
    EXPECT_EQ(s->GetSongEntry(0), 1);
    s->SetBar(500);
    EXPECT_EQ(s->GetBar(), 99);
    // Going back to a bar selects the pattern stored for it.
    s->SetBar(5);
    EXPECT_EQ(s->CurrentPattern(), 3);
}

TEST_F(Sequencers, CopyingTouchesOnlyRealPatternsAndTellsTheEngineNothing) {
    CStepSeq2* s = step();
    steps(s, {{60, true}, {62, false}, {64, false}, {65, false}, {67, false}});
    // Takes the snapshot left by the edits above, so that one found later can only come from a
    // newer edit.
    ASSERT_NE(s->GetPatternSnapshots().take_newest(), nullptr);
    s->CopyPattern(1, 2, 4);
    for (int p : {2, 3, 4}) {
        EXPECT_EQ(s->StepCountOf(p), 5) << p;
        EXPECT_EQ(s->StepAt(p, 0).note, 60) << p;
        EXPECT_TRUE(s->StepAt(p, 0).slide) << p;
    }
    // Pattern 5 lies just past the copied range and keeps its initial 16 steps.
    EXPECT_EQ(s->StepCountOf(5), 16);
    EXPECT_EQ(s->GetPatternSnapshots().take_newest(), nullptr) << "the engine keeps its copy";
    s->CopyPattern(1, 30, 40); // past the patterns: only 30 and 31
    EXPECT_EQ(s->StepCountOf(31), 5);
    s->CopyPattern(32, 0, 31); // the dialog allows a source of 32
    s->CopyPattern(-1, 0, 31);
    // Had either call copied something, pattern 0 would no longer have its 16 steps.
    EXPECT_EQ(s->StepCountOf(0), 16);
    EXPECT_EQ(s->StepCountOf(1), 5);
    s->SetVelocity(300); // the next edit sends it all
    EXPECT_EQ(s->EditedStep()->velocity, 127);
    const pattern_snapshot* copy = s->GetPatternSnapshots().take_newest();
    ASSERT_NE(copy, nullptr);
    int32_t count = 0, length = 0;
    // Pattern 3 was filled by the copy, which sent nothing. Its 5 steps of 6 ticks show that the
    // snapshot made for a velocity edit holds the other patterns too.
    copy->bar_events(3, count, length);
    EXPECT_EQ(length, 30);
}

TEST_F(Sequencers, ClearLeavesSixteenDefaultSteps) {
    CDrumSeq* d = drum();
    d->SetStepCount(7);
    d->ClearPattern(true);
    EXPECT_EQ(d->GetStepCount(), 16);
    // Checks all 32 words, since those past the new count of 16 must be cleared as well.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(d->StepWord(1, i), 0u) << i;
    CStepSeq2* s = step();
    steps(s, {{70, true}});
    s->ClearPattern(true);
    EXPECT_EQ(s->GetStepCount(), 16);
    EXPECT_EQ(s->StepAt(1, 0).note, 48);
    EXPECT_FALSE(s->StepAt(1, 0).slide);
    s->SetPattern(-1);
    s->ClearPattern(true); // nothing to clear
    EXPECT_EQ(s->StepCountOf(1), 16);
}

TEST_F(Sequencers, AnEngineBuiltInASongStartsAtBarZeroAndRefreshesFollowIt) {
    CStepSeq2* s = step();
    s->SetSongMode(true);
    for (int bar = 0; bar < 5; ++bar) {
        // The bar has to be set before the pattern, because SetPattern writes to the current bar.
        s->SetBar(bar);
        s->SetPattern(bar == 0 ? 2 : 0);
    }
    // Leaves the document away from bar 0, so that the build's return to it can be seen.
    s->SetBar(7);
    auto* dsp = dynamic_cast<ug_step_sequencer*>(build(s));
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(s->GetBar(), 0);
    EXPECT_EQ(s->CurrentPattern(), 2);
    start();
    // Three bars of 16 steps at 120 beats a minute, then into the fourth.
    run(static_cast<int>(44100 * 6.05));
    // Messages are delivered before the refresh, which is expected to bring the document's bar,
    // pattern and beat in line with the engine.
    pump();
    s->Refresh();
    // A bar of 96 ticks is four beats, or 2 seconds at 120. After 6.05 seconds three bars have
    // ended and the fourth, index 3, is playing.
    EXPECT_EQ(dsp->song_position(), 3);
    EXPECT_EQ(s->GetBar(), 3);
    EXPECT_EQ(s->CurrentPattern(), 0);
    // The engine counts the beat position in hundredths, the document in whole units.
    EXPECT_FLOAT_EQ(s->GetBeat(), dsp->beat_value() * 0.01f);
    EXPECT_FLOAT_EQ(setting(s, parameter_sequencer::beat)->GetValueNormalised(), s->GetBeat());
}

// --- stored documents --------------------------------------------------------

namespace {

// Nests the given text in a container "Box" inside "Main". It may hold several objects separated
// by commas, since it is placed straight into the list of children.
std::string stored(int version, const std::string& object) {
    return R"({"version": )" + std::to_string(version) + R"(, "content": [{"object": {"class": "CContainer",
        "title": "Main", "children": [{"class": "CContainer", "title": "Box", "children": [)" +
           object + "]}]}}]}";
}

} // namespace

TEST_F(Sequencers, StoredSequencersReadByVersion) {
    // The values lie on both sides of the two format changes tested: the slide from 23 and the
    // current pattern from 25.
    for (int version : {14, 17, 18, 22, 23, 24, 25}) {
        SCOPED_TRACE(version);
        const bool slides = version >= 23;
        // The slide is a fifth number in each step, left out for versions that do not store it.
        const std::string slide = slides ? ", 1" : "";
        load(stored(version, std::string(R"({"class": "CStepSeq2", "title": "S", "tempo": 90.5, "song_mode": 1,
               "song": [4, 5, -7, 99], )") + (version >= 25 ? R"("current_pattern": 2,)" : "") + R"(
               "patterns": [{"steps": []}, {"steps": []}, {"steps": [[60, 80, 5, 1)" + slide +
                                      R"(], [62, 90, 6, 1]]}]}, {"class": "CDrumSeq", "title": "D",
               "patterns": [{"words": [3, 4]}]})"),
             version);
        auto* s = dynamic_cast<CStepSeq2*>(module_titled("S"));
        auto* d = dynamic_cast<CDrumSeq*>(module_titled("D"));
        ASSERT_NE(s, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(s->GetTempo(), 90.5f);
        EXPECT_TRUE(s->IsSongMode());
        EXPECT_EQ(s->GetSongEntry(0), 4);
        // Song entries are held to -1 to 31, so -7 becomes -1 and 99 becomes 31. Bars after the
        // four stored ones read as -1, no pattern.
        EXPECT_EQ(s->GetSongEntry(2), -1);
        EXPECT_EQ(s->GetSongEntry(3), 31);
        EXPECT_EQ(s->GetSongEntry(4), -1);
        // Documents that store no current pattern open on pattern 1.
        EXPECT_EQ(s->CurrentPattern(), version >= 25 ? 2 : 1);
        EXPECT_EQ(s->StepCountOf(0), 0);
        EXPECT_EQ(s->StepCountOf(2), 2);
        // A pattern stored empty has 0 steps, but one beyond the stored list keeps its initial 16.
        EXPECT_EQ(s->StepCountOf(3), 16);
        EXPECT_EQ(s->StepAt(2, 0).note, 60);
        EXPECT_EQ(s->StepAt(2, 0).velocity, 80);
        EXPECT_EQ(s->StepAt(2, 0).modulation, 5);
        EXPECT_EQ(s->StepAt(2, 0).slide, slides);
        EXPECT_EQ(s->StepAt(2, 1).note, 62);
        EXPECT_EQ(d->StepCountOf(0), 2);
        EXPECT_EQ(d->StepWord(0, 1), 4u);
        // Only pattern 0 was stored, so pattern 1 still has the default groove: 0x1000 is bit 12,
        // the row playing on step 2.
        EXPECT_EQ(d->StepWord(1, 2), 0x1000u);
        // The stored objects name a class but no type, so the module type has to follow from the
        // class.
        ASSERT_NE(s->GetModuleType(), nullptr);
        EXPECT_EQ(s->GetModuleType()->GetUniqueId(), "Step Sequencer");
    }
}

TEST_F(Sequencers, StoredValuesAreHeldInRange) {
    std::string steps;
    // 40 steps, more than the 32 a pattern can hold.
    for (int i = 0; i < 40; ++i) steps += std::string(i ? ", " : "") + "[50, 100, 0, 1, 0]";
    load(stored(110000, R"({"class": "CStepSeq2", "title": "S", "current_pattern": 77,
           "patterns": [{"steps": [[316, 400, -3, 1, 0], [-9, -1, 200, 1, 0], [130, 64, 64, 1, 0]]},
                        {"steps": [)" + steps + R"(]}, {"count": -4}]})"));
    auto* s = dynamic_cast<CStepSeq2*>(module_titled("S"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CurrentPattern(), 31);
    // The surplus steps must be read and dropped, not left in the archive, or the patterns that
    // follow would be read from the wrong place.
    EXPECT_EQ(s->StepCountOf(1), 32);
    EXPECT_EQ(s->StepCountOf(2), 0) << "a negative count reads nothing";
    EXPECT_EQ(s->StepCountOf(3), 16) << "the patterns after it read on";
    const step_record& a = s->StepAt(0, 0);
    // Stored notes are held to -1 to 128, one higher than typed names reach, so 316 and 130 both
    // become 128.
    EXPECT_EQ(a.note, 128);
    EXPECT_EQ(a.velocity, 127);
    EXPECT_EQ(a.modulation, 0);
    EXPECT_EQ(s->StepAt(0, 1).note, -1);
    EXPECT_EQ(s->StepAt(0, 1).velocity, 0);
    EXPECT_EQ(s->StepAt(0, 1).modulation, 127);
    EXPECT_EQ(s->StepAt(0, 2).note, 128);
    // 128 packs into the note byte as a note no engine plays, and never
    // spills into the velocity.
    int32_t length = 0;
    // The mask lets both note-offs (0x80) and note-ons (0x90) through and leaves out controllers,
    // as 0xB0 & 0xE0 is 0xA0.
    for (const at_tick& e : bar_of(*s, 0, length))
        if ((e.word & 0xE0) == 0x80) {
            EXPECT_EQ(e.word >> 8 & 0xFF, 128u);
        }
    EXPECT_EQ(length, 18);
    s->SetPattern(1);
    s->SetStepNum(40);
    // The pattern has 32 steps, so the highest step index is 31.
    EXPECT_EQ(s->GetStepNum(), 31);
}

TEST_F(Sequencers, ACountPastTheBytesEndsTheLoadWithTheArchivesError) {
    // The count promises far more words than the two that follow, so reading must run out of
    // bytes.
    const std::vector<uint8_t> bytes = qv::patch::build_patch(stored(110000, R"({"class": "CDrumSeq",
        "patterns": [{"count": 100000000, "words": [1, 2]}]})"));
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(110000);
    CContainer* read = nullptr;
    EXPECT_THROW(ar >> read, CArchiveException);
    // After the throw nothing else in the test owns the objects read so far, so the archive is
    // told to delete them.
    ar.DeleteUnclaimed();
}

TEST_F(Sequencers, AnOldStepSequencerPlaysAsAStepSequencerWithItsWires) {
    // Its "MIDI Out" feeds another sequencer's "MIDI In".
    load(stored(110000, R"({"class": "CStepSeq", "type": "Step Sequencer", "title": "Old",
           "panel_rect": [5, 6, 70, 80], "tempo": 100, "song_mode": 1, "song_count": 3, "song": [3, -1, 2],
           "patterns": [{"steps": [[60, 70, 8, 1], [61, 71, 9, 1]]}, {"count": 1, "steps": [[40, 50, 0, 1]]}],
           "plugs": [{"class": "CPlug2", "id": "out", "pin": 3, "wires": [{"class": "CLine2", "id": "w",
             "source": {"ref": "out"}, "destination": {"class": "CPlug2", "id": "in", "pin": 1,
             "wires": [{"ref": "w"}]}}]}]},
           {"class": "CStepSeq2", "type": "Step Sequencer", "title": "Next", "plugs": [{"ref": "in"}]},
           {"ref": "w"})"));
    // The cast succeeds only if the old class is read as the current one.
    auto* s = dynamic_cast<CStepSeq2*>(module_titled("Old"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetRect(VIEW_PANEL), CRect(5, 6, 70, 80));
    EXPECT_FLOAT_EQ(s->GetTempo(), 100.0f);
    EXPECT_TRUE(s->IsSongMode());
    EXPECT_EQ(s->GetSongEntry(0), 3);
    EXPECT_EQ(s->GetSongEntry(2), 2);
    // The old record stores no current pattern and opens on 0, where a CStepSeq2 record without
    // one opens on 1.
    EXPECT_EQ(s->CurrentPattern(), 0);
    EXPECT_EQ(s->StepCountOf(0), 2);
    EXPECT_EQ(s->StepAt(0, 1).note, 61);
    EXPECT_EQ(s->StepAt(0, 1).modulation, 9);
    EXPECT_FALSE(s->StepAt(0, 0).slide);
    EXPECT_EQ(s->StepCountOf(1), 1);
    // Patterns not stored are empty in an old document, not the 16 default steps of a new
    // sequencer.
    EXPECT_EQ(s->StepCountOf(2), 0);
    ASSERT_EQ(box->GetChildren().size(), 3u); // with the wire
    auto* next = dynamic_cast<CUG*>(module_titled("Next"));
    ASSERT_NE(next, nullptr);
    CPlug2* out = s->FindPlugByName("MIDI Out");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetLines().size(), 1u);
    // The wire must be attached to the object that took the old one's place, with its far end
    // still on "Next".
    EXPECT_EQ(out->GetLines().front()->GetDestination()->GetOwner(), next);
    EXPECT_NE(build(s), nullptr) << "it plays";
}

// --- threads -------------------------------------------------------------------

namespace {
// A fixture name of its own lets a test filter run the threaded test separately.
class SequencerThreads : public engine_panel_rig {};
} // namespace

TEST_F(SequencerThreads, StepsAndTempoEditedThroughTheParametersWhileTheEngineRenders) {
    auto* s = add_as<CStepSeq2>("Step Sequencer");
    ASSERT_NE(s, nullptr);
    auto* dsp = dynamic_cast<ug_step_sequencer*>(build(s));
    ASSERT_NE(dsp, nullptr);
    start();
    // The engine is already rendering when the editing thread starts.
    run(4096);
    using p = parameter_sequencer;
    std::atomic<bool> done{false};
    // Captures by reference, which holds because the thread is joined before the test ends.
    std::thread ui([&] {
        for (int i = 0; i < 200; ++i) {
            // The step number can lie past the count set in the previous pass: at i = 33 it is 1
            // while the count is 1, leaving only step 0.
            s->GetSetting(p::step_num)->SetValueText(int_to_text(i % 16));
            s->GetSetting(p::note)->SetValueText(i % 3 ? "C5" : "***");
            s->GetSetting(p::velocity)->SetValueText(int_to_text(i % 128));
            s->GetSetting(p::slide)->SetValueNormalised(i % 2 ? 1.0f : 0.0f);
            s->GetSetting(p::bpm)->SetValueText(i % 2 ? "300" : "60");
            s->GetSetting(p::step_count)->SetValueText(int_to_text(1 + i % 32));
        }
        done = true;
    });
    while (!done) run(256);
    ui.join();
    // One more second of sound gives the engine time to take up the last edits before the values
    // are compared.
    run(44100);
    pump();
    s->Refresh();
    EXPECT_EQ(s->GetStepCount(), 8); // the last edit: 1 + 199 % 32
    // The last pass has i = 199, which is odd, so the tempo typed last was 300. The refresh must
    // not put an older engine value in its place.
    EXPECT_FLOAT_EQ(s->GetTempo(), 300.0f);
}
