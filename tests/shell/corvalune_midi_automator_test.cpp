// "MIDI Automator" in patches the patch tool writes, played through the
// plug-in's entry point: controllers, RPNs and NRPNs from the host move the
// sliders filed under them; a slider the host moves sends its NRPN. The
// automator needs a container that owns its programs (here through its
// "Patch Select"); in any other it is refused.
#include "tests/shell/entry_player_fixture.h"

#include "document/CUG.h"
#include "panel_modules/CMidiAutomator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using event = entry_player::midi_event;

// Host parameters, sorted by name: 0 "Level", 1 "Nrpn", 2 "Rpn".
const char* const automator_patch = R"({"document": {"unique_id": "QvAu", "flags": 1}, "patch": {"modules": [
  {"id": "top", "type": "Container", "title": "Top", "modules": [
    {"id": "auto", "type": "MIDI Automator", "title": "Automator"},
    {"id": "select", "type": "Patch Select", "title": "Programs"},
    {"id": "level", "type": "Slider", "title": "Level", "value": "0",
     "values": {"MIDI Controller ID": "7"}},
    {"id": "rpn", "type": "Slider", "title": "Rpn", "value": "0",
     "values": {"MIDI Controller ID": "101", "MIDI NRPN": "0"}},
    {"id": "nrpn", "type": "Slider", "title": "Nrpn", "value": "0",
     "values": {"MIDI Controller ID": "99", "MIDI NRPN": "300"}}],
   "wires": [
    {"from": ["io", "MIDI In"], "to": ["auto", "MIDI In"]},
    {"from": ["auto", "MIDI Out"], "to": ["io", "MIDI Out"]},
    {"from": ["level", "Signal Out"], "to": ["io", "Out Left"]},
    {"from": ["rpn", "Signal Out"], "to": ["io", "Out Right"]}]}]}})";

constexpr uint32_t cc(int controller, int value) {
    return 0xB0u | static_cast<uint32_t>(controller) << 8 | static_cast<uint32_t>(value) << 16;
}

} // namespace

TEST(CorvaluneMidiAutomator, ControllersAndRpnsMoveTheSlidersFiledUnderThem) {
    entry_player p("Automator", automator_patch);
    ASSERT_EQ(p.boxes.sink.count(), 0u) << p.boxes.sink.last_text();
    auto* doc = dynamic_cast<CMidiAutomator*>(p.module("Automator"));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetDspObject(), nullptr);
    ASSERT_NE(doc->GetSender(), nullptr);
    // After the first block, which holds the programs' first selection.
    p.play(8192, {{300, cc(7, 100)}, {400, cc(101, 0)}, {410, cc(100, 0)}, {420, cc(6, 12)}});
    EXPECT_FLOAT_EQ(p.left.back(), 12800.0f / 16256.0f);
    EXPECT_FLOAT_EQ(p.right.back(), 1536.0f / 16256.0f);
    EXPECT_TRUE(p.midi_out.empty()) << "values from MIDI are not sent back";
}

TEST(CorvaluneMidiAutomator, ASliderTheHostMovesSendsItsNrpn) {
    entry_player p("AutomatorOut", automator_patch);
    p.play(256);
    p.fx->setParameter(p.fx, 1, 0.5f);
    p.play(256);
    // 0.5 of 16256 is 8128: 63 and 64.
    const std::vector<event> expected{
        {256, cc(99, 2)}, {256, cc(98, 44)}, {256, cc(6, 63)}, {256, cc(38, 64)}};
    EXPECT_EQ(p.midi_out, expected);
}

// Without a "Patch Select" the top container follows the root's programs
// while the automator gives it a DSP container of its own.
TEST(CorvaluneMidiAutomator, AnAutomatorWhereItCannotBeBuiltWarnsAndBuildsNothing) {
    entry_player p("NoAutomator", R"({"document": {"unique_id": "QvAn", "flags": 1}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top", "modules": [
        {"id": "auto", "type": "MIDI Automator", "title": "Automator"},
        {"id": "level", "type": "Slider", "title": "Level", "value": "0", "values": {"MIDI Controller ID": "7"}}],
       "wires": [
        {"from": ["io", "MIDI In"], "to": ["auto", "MIDI In"]},
        {"from": ["auto", "MIDI Out"], "to": ["io", "MIDI Out"]},
        {"from": ["level", "Signal Out"], "to": ["io", "Out Left"]}]}]}})");
    // One box per build, naming the container and what would make it work:
    // the patch tool's check when the patch was made, then the plug-in's.
    ASSERT_EQ(p.boxes.sink.count(), 2u);
    for (size_t i = 0; i < p.boxes.sink.count(); ++i) {
        EXPECT_EQ(std::string(p.boxes.sink.at(i).text),
                  "This MIDI Automator cannot be built in the container \"Top\" and is ignored: put it in a "
                  "container that holds its own programs, such as one with a Patch Select.");
        EXPECT_EQ(p.boxes.sink.at(i).flags & qv::MB_ICONWARNING, static_cast<unsigned>(qv::MB_ICONWARNING));
    }
    auto* doc = dynamic_cast<CMidiAutomator*>(p.module("Automator"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDspObject(), nullptr);
    EXPECT_EQ(doc->GetSender(), nullptr);
    p.play(2048, {{100, cc(7, 127)}});
    EXPECT_FLOAT_EQ(p.left.back(), 0.0f);
}
