// "Control Plugs" on the UI side: its plugs as features, the watched
// inputs' smoothed values and texts reaching what their relays are bound
// to, and reports that name no such plug or arrive damaged.
#include "document/CPlugNameable.h"
#include "document/control.h"
#include "document/variable.h"
#include "engine/helpers.h"
#include "engine/my_memory_stream.h"
#include "engine/my_msg_que_stream.h"
#include "modules/controls/ug_control_plugs.h"
#include "panel_modules/CControlPlugs.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace panel_module_test;

namespace {

using float_var = variable<float, MetaData_float>;
using text_var = variable<CString, MetaData_filename>;

// Counts what a variable tells its controls.
struct heard_control : control_std<float, MetaData_float> {
    void OnValueChanged() override { ++changes; }
    int changes = 0;
};
struct heard_text : control_std<CString, MetaData_filename> {
    void OnValueChanged() override { ++changes; }
    int changes = 0;
};

// The module as a stored patch holds it: its spare, two watched audio
// inputs, a watched text input and an output.
constexpr const char* stored = R"({"version": 110000, "content": [{"object": {"class": "CContainer",
    "type": "Container", "title": "Main", "children": [{"class": "CContainer", "type": "Container", "title": "Box",
    "children": [{"class": "CControlPlugs", "type": "Control Plugs", "title": "Watch", "plugs": [
      {"class": "CPlugNameable", "pin": 0, "name": ""},
      {"class": "CPlugControled", "pin": 0, "value": "2", "name": "Level", "direction": 0, "datatype": 5},
      {"class": "CPlugControled", "pin": 0, "value": "0", "name": "Gain", "direction": 0, "datatype": 5},
      {"class": "CPlugControled", "pin": 0, "value": "a.txt", "name": "File", "direction": 0, "datatype": 1,
       "list": "*.txt"},
      {"class": "CPlugControled", "pin": 0, "value": "0", "name": "Out", "direction": 1, "datatype": 5}]}]}]}}]})";

// Loads the stored module, binds Level and File to variables of the fixture, then builds and
// starts the engine half. Gain is left unbound on purpose, for the tests of a relay with no
// target.
class WatchedPlugs : public engine_panel_rig {
protected:
    // Places in the stored plug list, with the spare first. They must follow the order of the JSON
    // above.
    static constexpr int spare = 0, level = 1, gain = 2, file = 3, out = 4;

    void SetUp() override {
        engine_panel_rig::SetUp();
        load(stored);
        watch = dynamic_cast<CControlPlugs*>(module_titled("Watch"));
        ASSERT_NE(watch, nullptr);
        ASSERT_EQ(watch->GetPlugs().size(), 5u);
        relay(level)->Connect(&level_target);
        text_relay()->Connect(&file_target);
        level_heard.Connect(&level_target);
        file_heard.Connect(&file_target);
        // Connecting may itself count as a change, so the counters start again from zero here.
        level_heard.changes = file_heard.changes = 0;
        dsp = dynamic_cast<ug_control_plugs*>(build(watch));
        ASSERT_NE(dsp, nullptr);
        start();
    }
    // Gives null when the plug's value holder is not a float relay, as with the text input.
    control_relay<float, MetaData_float>* relay(int plug) {
        return dynamic_cast<control_relay<float, MetaData_float>*>(watch->GetPlugAt(plug)->GetValueHolder());
    }
    control_relay<CString, MetaData_filename>* text_relay() {
        return dynamic_cast<control_relay<CString, MetaData_filename>*>(watch->GetPlugAt(file)->GetValueHolder());
    }
    // The engine's entry for a plug, reported as changed with that value.
    ug_control_plugs::watch_entry& report(int plug, float value) {
        for (const auto& e : dsp->get_watch_list())
            if (e->plug_index == plug) {
                e->smoothed.store(value);
                e->changed.store(true);
                return *e;
            }
        // Only the audio inputs have entries; asking for another plug ends the test here.
        throw std::logic_error("no such entry");
    }
    void refresh() { static_cast<CUG*>(watch)->Refresh(); }
    // "updt" as the engine sends it, or any bytes after its id.
    void update(int32_t plug, const CString& text) {
        my_msg_que_output_stream s(engine.app.to_ui, watch->GetHandle(), fourcc("updt"));
        s.write_int(plug);
        s.write_string(text);
        s.send();
        pump();
    }

    CControlPlugs* watch = nullptr;
    ug_control_plugs* dsp = nullptr;
    // Starts at 1.0, a value no report here sends, so an untouched target can be told from one
    // that was set.
    float_var level_target{1.0f};
    text_var file_target{CString("a.txt")};
    heard_control level_heard;
    heard_text file_heard;
};

} // namespace

// File is a text and Out is an output, so neither is in the list. The places count the spare:
// Level is 1, not 0.
TEST_F(WatchedPlugs, TheAudioInputsAreWatchedAtTheirPlacesAmongThePlugs) {
    std::vector<int> watched;
    for (const auto& e : dsp->get_watch_list()) watched.push_back(e->plug_index);
    EXPECT_EQ(watched, (std::vector<int>{level, gain}));
    for (int p : {level, gain, file}) EXPECT_EQ(watch->GetDspPinIndex(watch->GetPlugAt(p)), p);
}

TEST_F(WatchedPlugs, AChangedValueReachesTheBoundRelayOnceAndAnEqualOneNobody) {
    auto& e = report(level, 0.25f);
    refresh();
    // Refresh clears the flag as it takes the value, also when the value turns out equal, as the
    // second report shows.
    EXPECT_FALSE(e.changed.load()) << "taken";
    EXPECT_EQ(level_target.GetValue(), 0.25f);
    EXPECT_EQ(level_heard.changes, 1);
    report(level, 0.25f);
    refresh();
    EXPECT_FALSE(e.changed.load());
    EXPECT_EQ(level_heard.changes, 1) << "the same value sets nothing";
    // Not flagged: not taken, even though it moved.
    e.smoothed.store(0.5f);
    // The flag alone decides whether an entry is read, so the target stays at 0.25 although the
    // entry holds 0.5.
    refresh();
    EXPECT_EQ(level_target.GetValue(), 0.25f);
}

TEST_F(WatchedPlugs, AnUnboundRelayAnUnknownPlugAndAnotherKindOfVariableSetNothing) {
    auto& unbound = report(gain, 0.5f);
    refresh();
    // The report is used up even though there is nowhere to put it; otherwise each refresh would
    // meet it again.
    EXPECT_FALSE(unbound.changed.load());
    EXPECT_EQ(relay(gain)->GetValue(), 0.0f);
    auto& e = report(level, 0.75f);
    // One place below the list, one past its end, and one whose relay holds a text and can't take
    // a float.
    for (int wrong : {-1, 99, file}) {
        e.plug_index = wrong;
        e.changed.store(true);
        refresh();
        EXPECT_FALSE(e.changed.load()) << wrong;
    }
    EXPECT_EQ(level_target.GetValue(), 1.0f);
    EXPECT_EQ(file_target.GetValue(), "a.txt");
    // The entry belongs to the running engine half, so it gets its own plug back before the
    // fixture is torn down.
    e.plug_index = level;
}

TEST_F(WatchedPlugs, ATextUpdateSetsADifferentTextOnly) {
    update(file, "b.txt");
    EXPECT_EQ(file_target.GetValue(), "b.txt");
    EXPECT_EQ(file_heard.changes, 1);
    update(file, "b.txt");
    EXPECT_EQ(file_heard.changes, 1) << "an equal text sets nothing";
    // Level is a real plug, but its relay holds a float, so a text for it is dropped just like one
    // for a place outside the list.
    for (int wrong : {-1, 99, level}) update(wrong, "c.txt");
    EXPECT_EQ(file_target.GetValue(), "b.txt");
    EXPECT_EQ(level_target.GetValue(), 1.0f);

    // A text longer than its message, and a message without a text.
    for (int claimed : {300, -1}) {
        const int32_t bytes[] = {file, claimed, 0x00630063};
        my_memory_input_stream in(bytes, static_cast<int>(sizeof bytes));
        // Handed over directly and not through the queue, so the test can ask the stream whether
        // reading failed.
        watch->on_message(fourcc("updt"), in);
        EXPECT_TRUE(in.failed());
    }
    const int32_t cut[] = {file};
    // Two bytes end the message inside the four-byte plug number, before any text could follow.
    my_memory_input_stream in(cut, 2);
    watch->on_message(fourcc("updt"), in);
    EXPECT_EQ(file_target.GetValue(), "b.txt");
    EXPECT_EQ(file_heard.changes, 1);
}

TEST_F(WatchedPlugs, TheControlledPlugsAreItsFeaturesAndAModuleWithoutThemHasNone) {
    std::vector<std::string> names;
    feature_description d;
    for (int i = 0; watch->GetFeature(i, d); ++i) {
        names.emplace_back(d.name.c_str());
        // Features leave out the spare at place 0, so feature i is plug i + 1.
        EXPECT_EQ(d.variable, watch->GetPlugAt(i + 1)->GetValueHolder()) << i;
        // Cleared for each round, so a field that GetFeature leaves unset can't pass with the
        // previous plug's content.
        d = feature_description();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Level", "Gain", "File", "Out"}));
    // Feature 2 is File. Its metadata is the "list" entry of the stored plug.
    watch->GetFeature(2, d);
    EXPECT_EQ(d.datatype, DT_TEXT);
    EXPECT_EQ(d.metadata, "*.txt");
    EXPECT_EQ(d.control, static_cast<generic_control*>(text_relay()));
    watch->GetFeature(3, d);
    EXPECT_EQ(d.datatype, DT_FLOAT);
    EXPECT_EQ(d.control, nullptr) << "an output's variable is no control end";

    auto* fresh = add_as<CControlPlugs>("Control Plugs");
    ASSERT_NE(fresh, nullptr);
    // A new module has no controlled plugs yet, so even the first feature is refused.
    EXPECT_FALSE(fresh->GetFeature(0, d));
}

TEST_F(WatchedPlugs, ASignalInTheEngineReachesTheBoundVariableAfterItsRefresh) {
    // "Level" is unwired: its 2 V reach the engine half as a still input,
    // watched until the average has nearly settled.
    for (int i = 0; i < 10; ++i) {
        // Ten rounds of 4410 make 44100 samples, with the queue emptied after each so that reports
        // reach the UI side as they come.
        run(4410);
        pump();
    }
    // 2 V is 0.2 in the engine's scale. The average climbs towards it from below, so it must be
    // close but not above. The target began at 1.0, so this value can only have come from the
    // engine.
    EXPECT_GT(level_target.GetValue(), 0.19f);
    EXPECT_LE(level_target.GetValue(), 0.2f);
    EXPECT_GE(level_heard.changes, 1);
    EXPECT_EQ(relay(gain)->GetValue(), 0.0f) << "unbound";
}
