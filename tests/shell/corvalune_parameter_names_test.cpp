// The names the host sees for a patch's parameters: a control takes the
// name of the input it drives, never the "Spare" of a container wall it is
// the first to reach; an untitled one goes by its type.
#include "tests/shell/entry_player_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CorvaluneParameterNames, ControlsAreNamedAfterWhatTheyDriveOrTheirTypeNeverSpare) {
    entry_player p("Names", R"({"document": {"unique_id": "QvNm", "flags": 1}, "patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Names", "modules": [
        {"id": "sf", "type": "Soundfont Player"},
        {"id": "wall", "type": "Slider"},
        {"id": "untitled", "type": "Slider", "title": ""},
        {"id": "drives", "type": "Slider"},
        {"id": "titled", "type": "Slider", "title": "Knob"},
        {"id": "filter", "type": "SV Filter"}],
       "wires": [
        {"from": ["io", "MIDI In"], "to": ["sf", "MIDI In"]},
        {"from": ["sf", "Left Out"], "to": ["io", "Left"]},
        {"from": ["wall", "Signal Out"], "to": ["io", "Level"]},
        {"from": ["drives", "Signal Out"], "to": ["filter", "Resonance"]},
        {"from": ["titled", "Signal Out"], "to": ["filter", "Pitch"]},
        {"from": ["filter", "Low Pass"], "to": ["io", "Right"]}]}]}})");
    std::vector<std::string> names;
    for (int i = 0; i < p.fx->numParams; ++i) {
        char text[64] = {};
        p.fx->dispatcher(p.fx, effGetParamName, i, 0, text, 0);
        names.emplace_back(text);
    }
    // A title given in the description is set after the wires are made.
    const std::vector<std::string> expected{"Knob", "Resonance", "Slider", "Slider", "Soundfont Player"};
    EXPECT_EQ(names, expected);
}
