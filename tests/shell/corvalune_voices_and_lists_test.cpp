// The end of a polyphonic chain and a panel list, in patches the patch tool
// writes, played through the plug-in's entry point: a "Voice Combiner" sums
// the gates of every held voice into one signal, and a "List Entry" kept per
// program chooses the input a switch passes on.
#include "tests/shell/entry_player_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using event = entry_player::midi_event;

// The status byte sits lowest, then the two data bytes: note 60 at velocity 100 packs to 0x643C90.
// Notes must stay within 0 to 127, or they spill into the next byte.
constexpr uint32_t note_on(int note) { return 0x90u | static_cast<uint32_t>(note) << 8 | 100u << 16; }
constexpr uint32_t note_off(int note) { return 0x80u | static_cast<uint32_t>(note) << 8 | 64u << 16; }
// A program change has a single data byte, so nothing is set above bit 15: program 2 packs to
// 0x02C0.
constexpr uint32_t program_change(int program) { return 0xC0u | static_cast<uint32_t>(program) << 8; }

// The left output over the last frames rendered: every sample the same.
float steady_left(const entry_player& p, int frames) {
    // At least this many frames must have been rendered, or the iterator would fall before the
    // start of the buffer.
    const auto from = p.left.end() - frames;
    // Equal extremes mean that every sample between them is equal too, so either one can stand for
    // the level.
    const auto [lo, hi] = std::minmax_element(from, p.left.end());
    EXPECT_FLOAT_EQ(*lo, *hi) << "not steady";
    return *hi;
}

} // namespace

// Three notes are held at most, within the patch's Polyphony of 4, so no voice has to be taken
// over from a held note.
TEST(CorvaluneVoices, AVoiceCombinerSumsTheGateOfEveryHeldVoice) {
    entry_player p("Combiner", R"({"document": {"unique_id": "QvVc", "flags": 1}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top", "modules": [
        {"id": "voices", "type": "Container", "title": "Voices", "values": {"Polyphony": "4"}, "modules": [
          {"id": "notes", "type": "Midi to CV"},
          {"id": "sum", "type": "Voice Combiner"}],
         "wires": [
          {"from": ["io", "MIDI In"], "to": ["notes", "MIDI In"]},
          {"from": ["notes", "Gate"], "to": ["sum", "In"]},
          {"from": ["sum", "Out"], "to": ["io", "Sum"]}]}],
       "wires": [
        {"from": ["io", "MIDI In"], "to": ["voices", "MIDI In"]},
        {"from": ["voices", "Sum"], "to": ["io", "Out Left"]}]}]}})");
    ASSERT_NE(p.fx, nullptr);
    // Each segment is judged on its last 1024 frames, leaving 3072 for the gates to settle after
    // the event.
    const int settle = 4096, tail = 1024;
    p.play(settle);
    EXPECT_EQ(steady_left(p, tail), 0.0f) << "no voice held";
    // Stamping the event with the frames rendered so far puts it at the start of this segment.
    p.play(settle, {{p.rendered, note_on(60)}});
    // The level of one gate is measured rather than assumed; the later steps compare against its
    // multiples.
    const float one = steady_left(p, tail);
    // Has to stop the test here: with a level of 0, the checks for two and three times that level
    // would pass on silence.
    ASSERT_GT(one, 0.0f);
    p.play(settle, {{p.rendered, note_on(64)}});
    EXPECT_FLOAT_EQ(steady_left(p, tail), 2 * one);
    p.play(settle, {{p.rendered, note_on(67)}});
    EXPECT_FLOAT_EQ(steady_left(p, tail), 3 * one);
    // Releases the middle note of the three, so the sum must drop by one voice while an older and
    // a newer one stay held.
    p.play(settle, {{p.rendered, note_off(64)}});
    EXPECT_FLOAT_EQ(steady_left(p, tail), 2 * one) << "the released voice's gate is closed";
}

TEST(CorvaluneLists, AListEntryKeptPerProgramChoosesTheSwitchedInput) {
    // The switch's inputs in the order wired: In Left (0.25), In Right
    // (0.5), In Right turned over (-0.5).
    entry_player p("ListEntry", R"js({"document": {"unique_id": "QvLe", "flags": 1}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top", "modules": [
        {"id": "list", "type": "List Entry", "title": "Source", "value": "0"},
        {"id": "switch", "type": "Switch (Many->1)", "title": "Switch"},
        {"id": "invert", "type": "Inverter", "title": "Invert"},
        {"id": "select", "type": "Patch Select", "title": "Programs", "values": {"Channel": "0"}}],
       "wires": [
        {"from": ["io", "MIDI In"], "to": ["select", "MIDI In"]},
        {"from": ["list", "Choice"], "to": ["switch", "Choice"]},
        {"from": ["io", "In Left"], "to": ["switch", "Spare Input"]},
        {"from": ["io", "In Right"], "to": ["switch", "Spare Input"]},
        {"from": ["io", "In Right"], "to": ["invert", "Signal in"]},
        {"from": ["invert", "Signal Out"], "to": ["switch", "Spare Input"]},
        {"from": ["switch", "Output"], "to": ["io", "Out Left"]}],
       "programs": [{"name": "Left", "values": {"list": "0"}}, {"name": "Right", "values": {"list": "1"}},
                    {"name": "Turned", "values": {"list": "2"}}]}]}})js");
    ASSERT_NE(p.fx, nullptr);
    // Constant inputs, different from each other and from the inverted one, let the output level
    // alone tell which input the switch passed.
    const auto left = [](int64_t) { return 0.25f; };
    const auto right = [](int64_t) { return 0.5f; };
    const int segment = 2048, tail = 1024;
    const struct {
        int program;
        float level;
    } rows[] = {{1, 0.5f}, {2, -0.5f}, {0, 0.25f}, {2, -0.5f}};
    // No program change is sent yet, so this segment shows the program the patch starts with,
    // whose list value 0 picks In Left.
    p.play(segment, {}, left, right);
    EXPECT_FLOAT_EQ(steady_left(p, tail), 0.25f) << "the first program";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.program);
        // The change falls on the segment's first frame, and the 1024 frames before the tail give
        // the switch time to settle.
        p.play(segment, {{p.rendered, program_change(r.program)}}, left, right);
        EXPECT_FLOAT_EQ(steady_left(p, tail), r.level);
    }
}
