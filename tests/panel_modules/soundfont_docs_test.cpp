// The SoundFont modules' document side: the value text, loading a bank
// through the application, the "Bank" and "Patch" plugs and their lists,
// and choices that reach a bank the engine holds only through its thread.

#include "panel_modules/Ctl_Soundfont_base.h"
#include "panel_modules/soundfont_value_text.h"

#include "modules/soundfont/ug_sample_player2.h"
#include "tests/modules/soundfont/soundfont_bytes_fixture.h"
#include "tests/panel_modules/soundfont_docs_bank_fixture.h"
#include "tests/panel_modules/control_docs_fixture.h"

#include "framework/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace panel_test;
using namespace sf_bytes;

namespace {

using table = soundfont_value_text::table;

bytes test_bank() { return soundfont_docs_bank(); }

// The text joins straight on to a file name, as in "bank.sf2" + text_of(t); comparing two tables
// through it also gives readable failures.
std::string text_of(const table& t) {
    return soundfont_value_text::format_table(t).c_str();
}

// A document with one SoundFont module and test.sf2 among the application's files, which must be
// there before a test sets the slot text that loads it. m is null when the type is not a
// Ctl_Soundfont_base.
struct sf_doc {
    doc_rig d;
    Ctl_Soundfont_base* m = nullptr;
    explicit sf_doc(const char* type = "Soundfont Player") {
        d.doc.app.files["test.sf2"] = test_bank();
        m = dynamic_cast<Ctl_Soundfont_base*>(d.add(type));
    }
    std::string plug_value(const char* name) { return plug(m, name)->GetValueText().c_str(); }
    std::string list_of(const char* name) { return plug(m, name)->GetEnumList().c_str(); }
};

} // namespace

TEST(SoundFontValueText, TheTableIsReadFromTheTail) {
    table t = soundfont_value_text::defaults(true);
    t[0] = {5, 1, 0};   // preset, bank, enabled
    t[3] = {255, 200, 1}; // preset none
    struct row {
        const char* what;
        std::string text;
        const char* file;
        bool has_table;
        table channels;
    } rows[] = {
        {"round trip", "bank.sf2" + text_of(t), "bank.sf2", true, t},
        {"a comma in the file name", "a,b.sf2" + text_of(t), "a,b.sf2", true, t},
        {"the file name alone", "bank.sf2", "bank.sf2", false, soundfont_value_text::defaults(true)},
        {"a short table", "bank.sf2,  1   2 1,", "bank.sf2", false, soundfont_value_text::defaults(true)},
        {"empty", "", "", false, soundfont_value_text::defaults(true)},
    };
    // Reading from the tail keeps the comma of "a,b.sf2" in the name. In the short table the name
    // still ends at its comma, but one record is not a table, so the defaults come back and
    // has_table is false.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const soundfont_value_text v = soundfont_value_text::parse(r.text.c_str());
        EXPECT_EQ(v.file_name, r.file);
        EXPECT_EQ(v.has_table, r.has_table);
        EXPECT_EQ(text_of(v.channels), text_of(r.channels));
    }
    EXPECT_EQ(t[9].bank, 128);
}

TEST(SoundFontValueText, OlderRecordsWithoutTheEnabledDigitKeepTheFlagBeforeThem) {
    // Channel 1 off, the rest in the older form: all off after it; banks and
    // presets read as written, out-of-range ones as none.
    std::string text = "old.sf2,  1   5 0,300   2";
    // Indexes 2 and 3 get presets 200 and -1, both out of range and expected as 255; from 4 on it
    // is bank 7, preset 64. Index 1 above has bank 300, which ends as 255 too.
    for (int ch = 2; ch < 16; ++ch) text += ch == 2 ? ",  0 200" : ch == 3 ? ",  0  -1" : ",  7  64";
    text += ",";
    const soundfont_value_text v = soundfont_value_text::parse(text.c_str());
    ASSERT_TRUE(v.has_table);
    EXPECT_EQ(v.file_name, "old.sf2");
    EXPECT_EQ(v.channels[0].bank, 1);
    EXPECT_EQ(v.channels[0].preset, 5);
    EXPECT_EQ(v.channels[1].bank, 255);
    EXPECT_EQ(v.channels[2].preset, 255);
    EXPECT_EQ(v.channels[3].preset, 255);
    EXPECT_EQ(v.channels[15].bank, 7);
    EXPECT_EQ(v.channels[15].preset, 64);
    // The only flag written is the 0 of the first channel; each later record takes over the flag
    // before it, down to the sixteenth.
    for (const auto& c : v.channels) EXPECT_EQ(c.enabled, 0);
}

TEST(SoundFontDocument, AFileNameAloneLoadsWithTheDefaultsAndBuildsTheFullText) {
    sf_doc s;
    ASSERT_NE(s.m, nullptr);
    s.m->SetSlotText(-1, "test.sf2");
    ASSERT_NE(s.m->GetBank(), nullptr);
    const table defaults = soundfont_value_text::defaults(true);
    EXPECT_EQ(std::string(s.m->GetSlotText(-1).c_str()), "test.sf2" + text_of(defaults));
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(9).bank, 128);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 0);
    // take() hands out the bank with a reference of its own, and the Release below gives it back;
    // without it the count would stay one too high.
    EXPECT_EQ(s.m->GetSoundFontBank()->take(), s.m->GetBank());
    s.m->GetBank()->Release();
    EXPECT_EQ(s.plug_value("Bank"), "0");
    EXPECT_EQ(s.plug_value("Patch"), "0");
}

TEST(SoundFontDocument, ListsOfChoicesNameThePlayableBanksAndPresets) {
    sf_doc s;
    EXPECT_EQ(s.list_of("Bank"), "<none>");
    s.m->SetSlotText(-1, "test.sf2");
    EXPECT_EQ(s.list_of("Bank"), "Bank   0=0,Bank   1=1,Bank 128=128");
    // Labels count from 1 while values count from 0, so preset 2 reads "  3 - Organ". It needs =2
    // because its place in the list would give it 1.
    EXPECT_EQ(s.list_of("Patch"), "  1 - Piano,  3 - Organ=2");
    s.m->ChooseChannel(9);
    EXPECT_EQ(s.list_of("Patch"), "  1 - Drums");
}

TEST(SoundFontDocument, ABankWithoutTheCurrentPresetTakesItsFirstPlayableOne) {
    sf_doc s;
    s.m->SetSlotText(-1, "test.sf2");
    // Bank 1 has no preset 0, so its only one, 5, is taken, and the plugs, the bank and the stored
    // text must all agree on it.
    s.m->ChooseBank(1);
    EXPECT_EQ(s.plug_value("Bank"), "1");
    EXPECT_EQ(s.plug_value("Patch"), "5");
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).bank, 1);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 5);
    const soundfont_value_text v = soundfont_value_text::parse(s.m->GetSlotText(-1));
    EXPECT_EQ(v.channels[0].bank, 1);
    EXPECT_EQ(v.channels[0].preset, 5);
    // A plug value chooses as the menu does.
    plug(s.m, "Bank")->SetValueText("0");
    // Back in bank 0 there is no preset 5, so the first playable one, 0, is chosen again.
    EXPECT_EQ(s.plug_value("Patch"), "0");
}

TEST(SoundFontDocument, AStoredTableIsAppliedAndAMissingFileLeavesNoBank) {
    sf_doc s;
    // defaults(false) leaves index 9 in bank 0, unlike defaults(true) with its 128, so the check
    // on channel 9 tells the stored table from the player's default one.
    table t = soundfont_value_text::defaults(false);
    t[2] = {2, 0, 0};
    s.m->SetSlotText(-1, ("test.sf2" + text_of(t)).c_str());
    ASSERT_NE(s.m->GetBank(), nullptr);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(2).preset, 2);
    EXPECT_FALSE(s.m->GetBank()->IsChannelEnabled(2));
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(9).bank, 0); // as stored

    // Must stand before the failing load, or its message would not be caught. The bank loaded
    // earlier goes even though the new file is missing.
    qv::scoped_capture boxes;
    s.m->SetSlotText(-1, "missing.sf2");
    EXPECT_EQ(s.m->GetBank(), nullptr);
    EXPECT_EQ(s.m->GetSoundFontBank()->take(), nullptr);
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.last_text(), "Soundfont Player: Can't load file: missing.sf2: no such file");
}

TEST(SoundFontDocument, TheOscillatorAppliesChannelOneOnly) {
    sf_doc s("Soundfont Oscillator");
    ASSERT_NE(s.m, nullptr);
    EXPECT_FALSE(s.m->IsMultiChannel());
    table t = soundfont_value_text::defaults(true);
    t[0] = {2, 0, 1};
    t[1] = {5, 1, 1};
    s.m->SetSlotText(-1, ("test.sf2" + text_of(t)).c_str());
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 2);
    // The table asked for preset 5 here; 255 means none was set.
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(1).preset, 255);
    s.m->ChooseChannel(1);
    EXPECT_EQ(s.m->GetSelectedChannel(), 0);
}

TEST(SoundFontDocument, ChoicesReachABankTheEngineHoldsOnlyThroughTheEngine) {
    sf_doc s;
    s.m->SetSlotText(-1, "test.sf2");
    auto* dsp = dynamic_cast<ug_sample_player2*>(s.d.build(s.m));
    ASSERT_NE(dsp, nullptr);
    s.d.rig.build();
    EXPECT_EQ(dsp->bank(), s.m->GetBank());
    s.d.rig.engine.SetRunning(true);
    s.d.rig.engine.SetAudioAlive(true);
    s.d.doc.app.running = true; // plug values wait for the next build
    // With the engine running and its audio alive the choice is only queued; the run of 16 below
    // applies it.
    s.m->ChoosePreset(2);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 0); // not yet
    s.d.rig.run(16);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 2);

    // A MIDI program change the engine applied reaches the plug at refresh.
    dsp->on_program_change(0, 0);
    s.m->Refresh();
    EXPECT_EQ(s.plug_value("Patch"), "0");

    // Unloading takes the bank from the engine too, at its next block,
    // with no default table applied to it first.
    SoundFontBank* held = dsp->bank();
    s.m->DoCommand(nullptr, Ctl_Soundfont_base::cmd_unload);
    EXPECT_EQ(s.m->GetBank(), nullptr);
    EXPECT_EQ(dsp->bank(), held);
    EXPECT_EQ(held->GetChannelSelection(0).preset, 0);
    s.d.rig.run(16);
    EXPECT_EQ(dsp->bank(), nullptr);
    s.d.rig.engine.SetRunning(false);
}

TEST(SoundFontDocumentThreads, SelectionsChangedWhileRenderingAreAppliedOnTheAudioThread) {
    sf_doc s;
    s.m->SetSlotText(-1, "test.sf2");
    auto* dsp = dynamic_cast<ug_sample_player2*>(s.d.build(s.m));
    ASSERT_NE(dsp, nullptr);
    s.d.rig.build();
    s.d.rig.engine.SetRunning(true);
    s.d.rig.engine.SetAudioAlive(true);
    s.d.doc.app.running = true; // plug values wait for the next build
    std::atomic<bool> done{false};
    std::thread audio([&] {
        int i = 0;
        while (!done.load()) {
            // Packed as status in the low byte, then note, then velocity: 0x90 is a note-on for
            // the first channel, the notes walk from 60 to 71 and the velocity is 100.
            dsp->post_midi_event(s.d.rig.engine.now(), static_cast<int32_t>(0x90 | (60 + i % 12) << 8 | 100 << 16),
                                 dsp->get_plug(ug_sample_player2::pn_midi_in));
            s.d.rig.run(16);
            ++i;
        }
    });
    for (int i = 0; i < 300; ++i) {
        s.m->ChooseBank(i % 2);
        // Some pairs have no such preset: at i = 3 it is bank 1 with preset 2, which only bank 0
        // has.
        s.m->ChoosePreset(i % 3 == 0 ? 2 : 0);
        s.m->ToggleChannelEnabled(3);
        s.m->Refresh();
    }
    s.m->ChooseBank(0);
    s.m->ChoosePreset(2);
    done.store(true);
    // After the join this thread alone renders, so the last run picks up choices still queued and
    // the bank can be read without a race.
    audio.join();
    s.d.rig.run(16);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).bank, 0);
    EXPECT_EQ(s.m->GetBank()->GetChannelSelection(0).preset, 2);
    s.d.rig.engine.SetRunning(false);
}
