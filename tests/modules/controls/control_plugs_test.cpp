// "Control Plugs": its report interval, the smoothed reports of an audio
// input and the stop once it is static, text inputs sent on every state
// change, and the average for any sub-block size.
#include "modules/controls/ug_control_plugs.h"

#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/pin_list.h"
#include "tests/modules/signal/signal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The declared pin, then the watched inputs of the given types.
ug_control_plugs& build(signal_rig& rig, std::vector<int32_t> inputs) {
    std::vector<document_plug_info> plugs{doc_plug(ug_control_plugs::pn_spare, DR_OUT, DT_AUDIO, 0x144)};
    for (int32_t type : inputs) plugs.push_back(doc_plug(ug_control_plugs::pn_spare, DR_IN, type, 0x144));
    return rig.build(new ug_control_plugs, "Control Plugs", plugs);
}

// The texts of the "updt" messages in the ring (plug index, text); other
// messages here carry nothing.
std::vector<std::pair<int32_t, CString>> take_updates(test_application& app) {
    std::vector<std::pair<int32_t, CString>> out;
    my_msg_que_input_stream s(app.to_ui);
    while (app.to_ui.has_unread()) {
        s.read_int();
        if (s.read_int() != fourcc("updt")) continue;
        const int32_t plug = s.read_int();
        CString text;
        s.read_string(text);
        out.emplace_back(plug, text);
    }
    return out;
}

TEST(ControlPlugs, TheIntervalIsATenthOfASecond) {
    for (double sr : {44100.0, 48000.0}) {
        signal_rig rig(64, sr);
        auto& m = build(rig, {DT_AUDIO});
        rig.start();
        EXPECT_EQ(m.get_report_interval(), static_cast<int>(sr) / 10);
    }
}

TEST(ControlPlugs, AConstantInputIsReportedInStepsUntilTheWatchingStops) {
    signal_rig rig;
    auto& m = build(rig, {DT_AUDIO});
    rig.constant(5.0f, m, 1);
    rig.start();
    ASSERT_EQ(m.get_watch_list().size(), 1u);
    auto& e = *m.get_watch_list()[0];
    std::vector<float> reports;
    int checks = 0;
    // The input went static at once: two checks after that one, it stops.
    while (m.is_watching() && checks < 20) {
        rig.run(4410);
        ++checks;
        if (e.changed.exchange(false)) reports.push_back(e.smoothed.load());
    }
    EXPECT_FALSE(m.is_watching());
    EXPECT_LE(checks, 3);
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(std::fabs(reports[i] - reports[i - 1]), 0.00001f);
    EXPECT_GT(reports.back(), 4.9f);
    EXPECT_LE(reports.back(), 5.0f);
}

// A text output set by the test between runs.
class text_source : public ug_base {
public:
    ug_base* create_instance() override { return new text_source; }
    void list_interface(InterfaceObjectArray& list) override { pin_list(list).text_out("Text", &text); }
    void send(uint32_t time, const char* t) {
        text = t;
        get_plug(0)->TransmitState(time, ST_STATIC);
    }
    CString text;
};

TEST(ControlPlugs, TextInputsAreSentOnEveryStateChangeAndTheWatchingStops) {
    signal_rig rig;
    auto& m = build(rig, {DT_TEXT});
    auto& source = rig.add(new text_source);
    rig.connect(source, 0, m, 1);
    rig.start();
    rig.run(64);
    take_updates(rig.app);
    source.send(rig.now() + 1, "kick.wav");
    rig.run(64);
    source.send(rig.now() + 1, "kick.wav");
    rig.run(64);
    const std::vector<std::pair<int32_t, CString>> sent{{1, "kick.wav"}, {1, "kick.wav"}};
    EXPECT_EQ(take_updates(rig.app), sent) << "also with an equal text";
    // No audio input: quiet, so the second check from here stops.
    rig.run(2 * 4410 + 64);
    EXPECT_FALSE(m.is_watching());
}

TEST(ControlPlugs, AConstantInputSettlesForAnySubBlockSize) {
    for (int sub_block : {16, 128, 2027}) {
        SCOPED_TRACE(sub_block);
        signal_rig rig(sub_block);
        auto& m = build(rig, {DT_AUDIO});
        // Streaming, so the watching goes on.
        auto& in = rig.stream([](uint32_t) { return 2.5f; });
        rig.connect(in, 0, m, 1);
        rig.start();
        rig.run(20000, sub_block * 4);
        EXPECT_NEAR(m.get_watch_list()[0]->smoothed.load(), 2.5f, 1e-3f);
    }
}

} // namespace
