// "Drum Trigger" in a kit container the patch tool writes, played through
// the plug-in's entry point: the kick's trigger straight out of the kit on
// the left output and the hi-hat's decay on the right. The kick, the hi-hat
// and the first user drum each feed an inverter inside the kit, their
// chains, which the voice monitor may put to sleep once a note is released;
// the snare is left unwired.
#include "tests/shell/entry_player_fixture.h"

#include "document/CContainer.h"
#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "modules/midi/ug_drum_trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using event = entry_player::midi_event;

const char* const kit_patch = R"({"document": {"unique_id": "QvDk", "flags": 1}, "patch": {"modules": [
  {"id": "top", "type": "Container", "title": "Top", "modules": [
    {"id": "kit", "type": "Container", "title": "Kit", "modules": [
      {"id": "drums", "type": "Drum Trigger", "title": "Drums"},
      {"id": "kick", "type": "Inverter", "title": "Kick Out"},
      {"id": "decay", "type": "Inverter", "title": "Hat Out"},
      {"id": "user", "type": "Inverter", "title": "User Out"}],
     "wires": [
      {"from": ["io", "MIDI In"], "to": ["drums", "MIDI In"]},
      {"from": ["drums", "Kick Trig"], "to": ["io", "Kick"]},
      {"from": ["drums", "Kick Trig"], "to": ["kick", "Signal in"]},
      {"from": ["kick", "Signal Out"], "to": ["io", "Kick Chain"]},
      {"from": ["drums", "Hi Hat Decay"], "to": ["io", "Decay"]},
      {"from": ["drums", "Hi Hat Trig"], "to": ["decay", "Signal in"]},
      {"from": ["decay", "Signal Out"], "to": ["io", "Hat Chain"]},
      {"from": ["drums", "User1 Trig"], "to": ["user", "Signal in"]},
      {"from": ["user", "Signal Out"], "to": ["io", "User"]}]}],
   "wires": [
    {"from": ["io", "MIDI In"], "to": ["kit", "MIDI In"]},
    {"from": ["kit", "Kick"], "to": ["io", "Out Left"]},
    {"from": ["kit", "Decay"], "to": ["io", "Out Right"]}]}]}})";

constexpr uint32_t drum_on(int note, int velocity = 100) {
    return 0x99u | static_cast<uint32_t>(note) << 8 | static_cast<uint32_t>(velocity) << 16;
}
constexpr uint32_t drum_off(int note) {
    return 0x89u | static_cast<uint32_t>(note) << 8 | 64u << 16;
}

struct kit {
    entry_player p{"Kit", kit_patch};
    CContainer* container = dynamic_cast<CContainer*>(p.module("Kit"));

    ug_container* voices() const { return container->GetDspObject()->as_container(); }
    ug_base* dsp(const char* title) const {
        for (CDocOb* d : container->GetChildren())
            if (auto* m = dynamic_cast<CUG*>(d); m && m->GetTitle() == title) return m->GetDspObject();
        return nullptr;
    }
    ug_drum_trigger* drums() const { return dynamic_cast<ug_drum_trigger*>(dsp("Drums")); }
    std::vector<int> held() const {
        std::vector<int> h;
        for (int v = 0; v < voices()->voice_count(); ++v)
            if (voices()->GetVoice(v)->held) h.push_back(v);
        return h;
    }
};

// The frames from..to-1 of the left output all at v.
::testing::AssertionResult left_is(const kit& k, int from, int to, float v) {
    for (int i = from; i < to; ++i)
        if (k.p.left[static_cast<size_t>(i)] != v)
            return ::testing::AssertionFailure()
                   << "frame " << i << " is " << k.p.left[static_cast<size_t>(i)];
    return ::testing::AssertionSuccess();
}

constexpr int min_trigger = 882; // 20 ms at 44.1 kHz

} // namespace

TEST(DrumTrigger, NotesFoldOntoTheirDrumsUserNotesFirst) {
    ug_drum_trigger d; // user notes 62, 64, 70, 37
    const struct {
        int note, key;
    } rows[] = {{35, 35}, {36, 35}, {38, 38}, {40, 38}, {41, 45}, {43, 45}, {44, 42},
                {46, 42}, {42, 42}, {48, 47}, {57, 49}, {50, 50}, {0, 0},   {3, 3},
                {62, 0},  {64, 1},  {70, 2},  {37, 3},  {58, -1}, {60, -1}, {127, -1}};
    for (const auto& r : rows) EXPECT_EQ(d.key_of(r.note), r.key) << "note " << r.note;
    d.user_notes[0] = 57;
    EXPECT_EQ(d.key_of(57), 0) << "a user note before the crash";
}

// Down at the note-on, up three samples later, down no sooner than 20 ms
// after the note-on; a second strike's trigger is not cut by the first
// note's note-off.
TEST(DrumTrigger, TriggersRiseThreeSamplesLateAndLastTwentyMilliseconds) {
    kit k;
    ASSERT_NE(k.drums(), nullptr);
    k.p.play(4096, {{100, drum_on(36)},
                    {144, drum_off(36)},
                    {2000, drum_on(35)},
                    {2044, drum_off(35)},
                    {2220, drum_on(35)},
                    {2264, drum_off(35)}});
    EXPECT_TRUE(left_is(k, 0, 103, 0.0f));
    EXPECT_TRUE(left_is(k, 103, 100 + min_trigger, 1.0f));
    EXPECT_TRUE(left_is(k, 100 + min_trigger, 2003, 0.0f));
    EXPECT_TRUE(left_is(k, 2003, 2220, 1.0f));
    EXPECT_TRUE(left_is(k, 2220, 2223, 0.0f));
    EXPECT_TRUE(left_is(k, 2223, 2220 + min_trigger, 1.0f));
    EXPECT_TRUE(left_is(k, 2220 + min_trigger, 4096, 0.0f));
}

TEST(DrumTrigger, HiHatNotesSetTheDecayFromTheirInputs) {
    kit k;
    k.p.play(1024, {{100, drum_on(44)}, {300, drum_on(46)}, {500, drum_on(42)}, {700, drum_on(40)}});
    EXPECT_FLOAT_EQ(k.p.right[99], 0.0f);
    EXPECT_FLOAT_EQ(k.p.right[100], 0.35f); // pedal
    EXPECT_FLOAT_EQ(k.p.right[300], 0.5f);  // open
    EXPECT_FLOAT_EQ(k.p.right[499], 0.5f);
    EXPECT_FLOAT_EQ(k.p.right[500], 0.25f); // closed
    EXPECT_FLOAT_EQ(k.p.right[1023], 0.25f) << "another drum keeps it";
}

// Kick, hi-hat and the first user drum are wired, in that slot order; the
// snare and the other user drums are not.
TEST(DrumTrigger, EachWiredDrumPlaysOnAVoiceOfItsOwn) {
    kit k;
    ug_drum_trigger* d = k.drums();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->voice_of(ug_drum_trigger::kick), 1);
    EXPECT_EQ(d->voice_of(ug_drum_trigger::hi_hat), 2);
    EXPECT_EQ(d->voice_of(ug_drum_trigger::user1), 3);
    EXPECT_EQ(d->voice_of(ug_drum_trigger::snare), -1);
    ASSERT_EQ(k.voices()->voice_count(), 4);
    const auto in_voice = [&k](const char* title, int v) {
        const std::vector<ug_base*>& m = k.voices()->GetVoice(v)->modules;
        return std::find(m.begin(), m.end(), k.dsp(title)) != m.end();
    };
    EXPECT_TRUE(in_voice("Drums", 0));
    EXPECT_TRUE(in_voice("Kick Out", 1));
    EXPECT_TRUE(in_voice("Hat Out", 2));
    EXPECT_TRUE(in_voice("User Out", 3));

    // Two drums at once, each on its voice; the snare, a note above the
    // table and an unwired user drum (70) start nothing.
    k.p.play(256,
             {{10, drum_on(35)}, {10, drum_on(42)}, {20, drum_on(38)}, {20, drum_on(60)}, {20, drum_on(70)}});
    EXPECT_EQ(k.held(), (std::vector<int>{1, 2}));
    k.p.play(256, {{300, drum_off(35)}, {300, drum_off(42)}});
    EXPECT_TRUE(k.held().empty());
    // The first user drum from its note (62) and from note 0.
    k.p.play(256, {{600, drum_on(62)}});
    EXPECT_EQ(k.held(), std::vector<int>{3});
    k.p.play(256, {{800, drum_off(62)}, {900, drum_on(0)}});
    EXPECT_EQ(k.held(), std::vector<int>{3});
}
