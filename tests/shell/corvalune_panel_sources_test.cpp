// The on-screen keyboard's engine side and the obsolete module types, in
// patches the patch tool writes, played through the plug-in's entry point.
#include "tests/shell/entry_player_fixture.h"

#include "document/CPlug2.h"
#include "document/CUG.h"
#include "engine/ug_base.h"
#include "modules/controls/ug_obsolete.h"
#include "modules/midi/ug_midi_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Takes the contents of the two JSON arrays without their brackets; an object list needs commas
// between its objects.
std::string top(const std::string& modules, const std::string& wires) {
    return R"({"document": {"unique_id": "QvPs", "flags": 1}, "patch": {"modules": [{"id": "top",
      "type": "Container", "title": "Top", "modules": [)" +
           modules + R"(], "wires": [)" + wires + "]}]}}";
}

} // namespace

// Commands queued between two blocks carry no sample position, so they come out at the first frame
// of the next block, in the order they were queued.
TEST(CorvalunePanelSources, KeyboardCommandsLeaveInOrderAtTheStartOfTheNextBlock) {
    // The stored channel counts from 0 and becomes the low four bits of the status: "9" gives 0x99
    // for a note-on and 0x89 for a note-off.
    const struct {
        const char* channel;
        uint32_t on_status, off_status;
    } rows[] = {{"9", 0x99, 0x89}, {"0", 0x90, 0x80}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.channel);
        entry_player p("Keys",
                       top(R"({"id": "keys", "type": "KeyBoard", "title": "Keys", "values": {"Channel": ")" +
                               std::string(row.channel) + R"("}})",
                           R"({"from": ["keys", "MIDI Out"], "to": ["io", "MIDI Out"]})"));
        // Moves the clock to frame 256, so that events at the start of the next block can be told
        // from events at frame 0.
        p.play(256);
        CUG* keys = p.module("Keys");
        ASSERT_NE(keys, nullptr);
        ug_base* engine_side = keys->GetDspObject();
        // The command numbers used below belong to this class, so the engine object must be one
        // before they are queued.
        ASSERT_NE(dynamic_cast<ug_midi_keyboard*>(engine_side), nullptr);
        // Both before the next block, from the UI thread.
        engine_side->queue_command(ug_midi_keyboard::CMD_KEY_DOWN, 60);
        // 188 & 127 is 60, so this releases the key pressed just before.
        engine_side->queue_command(ug_midi_keyboard::CMD_KEY_UP, 60 + 128); // the key is 7 bits
        p.play(256);
        // Shifts bind tighter than |, so the first word for channel "9" is 0x5A3C99: velocity 90,
        // key 60, status 0x99. The release has velocity 64.
        const std::vector<entry_player::midi_event> expected{{256, row.on_status | 60 << 8 | 90 << 16},
                                                             {256, row.off_status | 60 << 8 | 64 << 16}};
        EXPECT_EQ(p.midi_out, expected);
        engine_side->queue_command(ug_midi_keyboard::CMD_KEY_DOWN, 64);
        p.play(128);
        // midi_out keeps the events of earlier calls, so the new note-on is the third. Its block
        // starts after 2 * 256 = 512 frames.
        ASSERT_EQ(p.midi_out.size(), 3u);
        EXPECT_EQ(p.midi_out[2].frame, 512);
    }
}

// Two old switches between a tone and the outputs: each tells the user it
// is disabled once per build, keeps its wires and passes nothing.
TEST(CorvalunePanelSources, ObsoleteModulesKeepTheirWiresPassNothingAndSaySo) {
    // The left output is fed only through Old A. The right gets the tone directly and also through
    // Old B and Old C in series, so a switch that passed signal would show on either side.
    entry_player p("Obsolete", top(R"({"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
                          {"id": "a", "type": "Switch", "title": "Old A"},
                          {"id": "b", "type": "Switch", "title": "Old B"},
                          {"id": "c", "type": "Switch2", "title": "Old C"})",
                                   R"({"from": ["tone", "Signal Out"], "to": ["a", "Input"]},
                          {"from": ["a", "Output 1"], "to": ["io", "Out Left"]},
                          {"from": ["tone", "Signal Out"], "to": ["b", "Input"]},
                          {"from": ["b", "Output 2"], "to": ["c", "Input 3"]},
                          {"from": ["c", "Output"], "to": ["io", "Out Right"]},
                          {"from": ["tone", "Signal Out"], "to": ["io", "Out Right"]})"));
    p.play(1024);
    p.idle();
    const std::string text = std::string(ug_obsolete::disabled_text);
    // Counts the boxes whose whole text is the title, " : " and the disabled text. It reads the
    // sink at each call, so a later call includes boxes added since.
    const auto boxes_of = [&p](const std::string& title) {
        int n = 0;
        for (size_t i = 0; i < p.boxes.sink.count(); ++i)
            if (std::string(p.boxes.sink.at(i).text) ==
                title + " : " + std::string(ug_obsolete::disabled_text))
                ++n;
        return n;
    };
    EXPECT_EQ(p.boxes.sink.count(), 3u) << p.boxes.sink.last_text();
    EXPECT_EQ(boxes_of("Old A"), 1);
    EXPECT_EQ(boxes_of("Old B"), 1);
    EXPECT_EQ(boxes_of("Old C"), 1);
    EXPECT_TRUE(std::all_of(p.left.begin(), p.left.end(), [](float x) { return x == 0.0f; }));
    // The right output hears the tone alone.
    const float peak = *std::max_element(p.right.begin(), p.right.end());
    // The tone alone peaks at 0.5. Signal arriving through Old B and Old C as well would add to it
    // and change the peak.
    EXPECT_NEAR(peak, 0.5f, 0.01f);

    // Checks the wire twice, on the document's plug and on the engine's. Old C is left out because
    // it is a "Switch2", not the type cast to here.
    for (const char* title : {"Old A", "Old B"}) {
        CUG* m = p.module(title);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->FindPlugByName("Input")->GetConnectedPlug(), nullptr) << title;
        ug_base* dsp = m->GetDspObject();
        ASSERT_NE(dynamic_cast<ug_obs_USwitch_v1*>(dsp), nullptr);
        EXPECT_TRUE(dsp->get_plug(ug_obs_USwitch_v1::pn_input)->IsConnected()) << title;
    }

    // Every build says it again.
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 0, nullptr, 0);
    // Switching the mains off and on again makes the plug-in build its engine anew.
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 1, nullptr, 0);
    p.play(128);
    p.idle();
    // The sink still holds the three boxes of the first build, and the second adds three more.
    EXPECT_EQ(p.boxes.sink.count(), 6u);
    EXPECT_EQ(boxes_of("Old A"), 2);
}
