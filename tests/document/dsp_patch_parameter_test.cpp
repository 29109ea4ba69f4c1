// DSP twins and the DSP-side manager, driven by the messages the UI side
// sends and by controllers as the MIDI automation receiver reports them.

#include "document/PatchParameter.h"
#include "document/dsp_patch_manager.h"
#include "document/dsp_patch_parameter.h"
#include "document/persistance_registry.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "tests/document/patch_rig_fixture.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstring>

using namespace patch_test;

namespace {

std::vector<uint8_t> float_bytes(float v) {
    std::vector<uint8_t> b;
    put_float(b, v);
    return b;
}
std::vector<uint8_t> range(float lo, float hi) {
    std::vector<uint8_t> b;
    put_float(b, lo);
    put_float(b, hi);
    return b;
}
// The count is in characters and includes the terminator; each character then takes two bytes, the
// second zero, so this suits plain ASCII only. "A,B" gives a count of 4 and 8 bytes of text.
std::vector<uint8_t> text_bytes(const char* s) {
    std::vector<uint8_t> b;
    const size_t n = std::strlen(s);
    put32(b, static_cast<uint32_t>(n + 1));
    for (size_t i = 0; i <= n; ++i) {
        b.push_back(static_cast<uint8_t>(s[i]));
        b.push_back(0);
    }
    return b;
}
std::vector<uint8_t> int_bytes(int32_t v) {
    std::vector<uint8_t> b;
    put32(b, static_cast<uint32_t>(v));
    return b;
}

// One message read back from the DSP-to-UI ring. The rig's twins are
// 0x9001 float, 0x9002 enum, 0x9003 bool: "ppc" carries a flag byte and a
// value of that size; "lern" an int32, "pat2" two.
struct ui_message {
    qv::msg_handle handle;
    int32_t id;
    std::vector<uint8_t> payload;
};
// Empties the ring, so a call whose result is dropped clears earlier traffic before a check. The
// messages carry no length here: the size is worked out from id and handle, and a twin whose type
// does not fit its handle would put every later read out of step.
std::vector<ui_message> take(test_application& app) {
    std::vector<ui_message> out;
    my_msg_que_input_stream s(app.to_ui);
    while (app.to_ui.has_unread()) {
        ui_message m;
        m.handle = static_cast<qv::msg_handle>(s.read_int());
        m.id = s.read_int();
        int n = m.id == fourcc("pat2") ? 8 : 4;
        // One flag byte plus the value: 3 bytes for the enum, 2 for the bool, 5 for a float.
        if (m.id == fourcc("ppc")) n = 1 + (m.handle == 0x9002 ? 2 : m.handle == 0x9003 ? 1 : 4);
        m.payload.resize(static_cast<size_t>(n));
        s.read(m.payload.data(), n);
        out.push_back(m);
    }
    return out;
}

constexpr int32_t cc7 = 0x2000007;

} // namespace

TEST(PatchTwinRegistry, SidesKeepTheirOwnIds) {
    // A UI id asked of the DSP side (and the reverse) makes nothing.
    for (int id : {0, 1, 4, 6, 8}) {
        EXPECT_EQ(create_dsp_patch_parameter(id), nullptr) << id;
        std::unique_ptr<PatchParameter_base> ui(create_ui_patch_parameter(id));
        EXPECT_NE(ui, nullptr) << id;
    }
    for (int id : {20, 21, 22, 23, 24}) {
        EXPECT_EQ(create_ui_patch_parameter(id), nullptr) << id;
        std::unique_ptr<dsp_patch_parameter_base> dsp(create_dsp_patch_parameter(id));
        EXPECT_NE(dsp, nullptr) << id;
    }
    EXPECT_EQ(create_dsp_patch_parameter(-1), nullptr);
    EXPECT_FALSE(dsp_persistance_registry::instance().add(22, nullptr)); // first factory stays
}

TEST(PatchTwin, InitDeliversTheValueAndRegistersTheTwin) {
    twin_rig rig;
    auto* t = rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, -1, float_bytes(2.5f), range(0, 10));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rig.engine.FindMsgTarget(0x9001), t);
    EXPECT_EQ(t->GetPlug(), rig.sink.get_plug(0));
    // Init only posts the value; the module sees it once the engine runs.
    rig.run();
    ASSERT_EQ(rig.sink.values.size(), 1u);
    EXPECT_EQ(rig.sink.values[0].f, 2.5f);
    // Flag 1: the value came with a program change (here: the build).
    ASSERT_EQ(rig.sender.changes.size(), 1u);
    // The module gets the real value and the sender the normalised one: 2.5 on a range of 0 to 10
    // is 0.25.
    EXPECT_FLOAT_EQ(rig.sender.changes[0].value, 0.25f);
    EXPECT_EQ(rig.sender.changes[0].program_change, 1);
}

TEST(PatchTwin, InitWithUnknownModuleOrTypeStaysHarmless) {
    twin_rig rig;
    // Module -1 stands for no module, so the twin exists without a plug.
    auto* unbound = rig.init(DSP_PP_TYPE_FLOAT, 0x9002, -1, -1, float_bytes(1), range(0, 1));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetPlug(), nullptr);
    // "ppc" still updates it but reaches no module.
    std::vector<uint8_t> ppc{0};
    put_float(ppc, 0.5f);
    rig.send(0x9002, fourcc("ppc"), ppc);
    rig.run();
    EXPECT_TRUE(rig.sink.values.empty());
    // A UI-side id in "init" makes no twin.
    EXPECT_EQ(rig.init(PP_TYPE_FLOAT, 0x9003, 0, -1, float_bytes(1), range(0, 1)), nullptr);
}

TEST(PatchTwin, PpcFromTheUiReachesTheModuleAndTheSender) {
    twin_rig rig;
    auto* t = rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, cc7, float_bytes(0), range(0, 10));
    rig.run();
    // Drops what init delivered, so the counts below cover only the message under test.
    rig.sink.values.clear();
    rig.sender.changes.clear();
    std::vector<uint8_t> ppc{0};
    put_float(ppc, 7.5f);
    rig.send(0x9001, fourcc("ppc"), ppc);
    rig.run();
    ASSERT_EQ(rig.sink.values.size(), 1u);
    EXPECT_EQ(rig.sink.values[0].f, 7.5f);
    ASSERT_EQ(rig.sender.changes.size(), 1u);
    // The change is reported under the controller id the twin was mapped to, and the flag byte 0
    // of the message comes out as no program change.
    EXPECT_EQ(rig.sender.changes[0].id, cc7);
    EXPECT_EQ(rig.sender.changes[0].program_change, 0);
    EXPECT_TRUE(rig.app.to_ui.readable() == 0); // a value from the UI is not echoed
    (void)t;
}

TEST(PatchTwin, PpcaSendsToModuleAndReportsFlagOne) {
    twin_rig rig;
    rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, -1, float_bytes(0), range(-1, 1));
    rig.run();
    rig.sink.values.clear();
    // Host automation outside 0..1 is kept to the range.
    rig.send(0x9001, fourcc("ppca"), float_bytes(1.5f));
    rig.run();
    ASSERT_EQ(rig.sink.values.size(), 1u);
    // The message carries a normalised value: 1.5 is cut to 1.0, which on the range -1 to 1 is the
    // top, 1.0.
    EXPECT_EQ(rig.sink.values[0].f, 1.0f);
    auto msgs = take(rig.app);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].handle, 0x9001u);
    EXPECT_EQ(msgs[0].id, fourcc("ppc"));
    // Flag 0 is what makes the UI side tell the host, so a value that came from the host is passed
    // on with 1.
    EXPECT_EQ(msgs[0].payload[0], 1);
    // Automation that is not a number changes nothing and tells nobody.
    rig.sink.values.clear();
    rig.send(0x9001, fourcc("ppca"), float_bytes(std::numeric_limits<float>::quiet_NaN()));
    rig.run();
    EXPECT_TRUE(rig.sink.values.empty());
    EXPECT_TRUE(take(rig.app).empty());
}

TEST(PatchTwin, ControllerDrivesEveryMappedTwinInMapOrder) {
    twin_rig rig;
    rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, cc7, float_bytes(0), range(0, 10));
    rig.init(DSP_PP_TYPE_ENUM, 0x9002, 1, cc7, std::vector<uint8_t>{0, 0}, text_bytes("A,B,C"));
    rig.init(DSP_PP_TYPE_BOOL, 0x9003, 2, cc7, std::vector<uint8_t>{0}, {});
    EXPECT_EQ(rig.manager->MappedCount(cc7), 3);
    rig.run();
    rig.sink.values.clear();
    // Stamped a little ahead of now, and the one time must reach all three modules unchanged
    // between them.
    rig.manager->OnMidiController(rig.engine.now() + 10, cc7, 1.0f);
    rig.run();
    ASSERT_EQ(rig.sink.values.size(), 3u);
    for (const auto& v : rig.sink.values) EXPECT_EQ(v.time, rig.sink.values[0].time);
    EXPECT_EQ(rig.sink.values[0].plug, 0);
    // Each entry holds the float, enum and bool together, so the last one shows the state after
    // all three twins: full scale is 10 on 0 to 10, index 2 of A,B,C, and true.
    EXPECT_EQ(rig.sink.values[2].f, 10.0f);
    EXPECT_EQ(rig.sink.values[2].e, 2);
    EXPECT_TRUE(rig.sink.values[2].b);
    // Reported with flag 0, so the UI side tells the host.
    auto msgs = take(rig.app);
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].handle, 0x9001u);
    EXPECT_EQ(msgs[2].handle, 0x9003u);
    for (const auto& m : msgs) EXPECT_EQ(m.payload[0], 0);
}

TEST(PatchTwin, FloatPostsUnchangedValuesEnumAndBoolDoNot) {
    twin_rig rig;
    rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, cc7, float_bytes(5), range(0, 10));
    rig.init(DSP_PP_TYPE_ENUM, 0x9002, 1, cc7, std::vector<uint8_t>{1, 0}, text_bytes("A,B,C"));
    rig.init(DSP_PP_TYPE_BOOL, 0x9003, 2, cc7, std::vector<uint8_t>{1}, {});
    rig.run();
    rig.sink.values.clear();
    // The result is dropped on purpose: it clears the ring of anything sent during the set-up.
    take(rig.app);
    // 0.5 is where every one of them already is.
    rig.manager->OnMidiController(rig.engine.now(), cc7, 0.5f);
    rig.run();
    // On 0 to 10 the controller gives 5, in a list of three it gives index 1, and for the bool it
    // counts as true, so nothing changes. Only the float still posts, to the module and to the UI.
    ASSERT_EQ(rig.sink.values.size(), 1u);
    EXPECT_EQ(rig.sink.values[0].plug, 0);
    EXPECT_EQ(take(rig.app).size(), 1u);
}

TEST(PatchTwin, TextAndIntTwinsIgnoreControllers) {
    twin_rig rig;
    // Both twins are mapped to the controller that is sent, so it is their type and not a missing
    // mapping that makes them ignore it.
    auto* text = rig.init(DSP_PP_TYPE_TEXT, 0x9004, -1, cc7, text_bytes("a.wav"), text_bytes("*.wav"));
    auto* num = rig.init(DSP_PP_TYPE_INT, 0x9005, -1, cc7, int_bytes(3), {});
    rig.manager->OnMidiController(0, cc7, 1.0f);
    EXPECT_EQ(rig.app.to_ui.readable(), 0);
    EXPECT_EQ(text->GetNormalised(), -1.0f); // never forwarded
    EXPECT_EQ(num->GetNormalised(), 0.0f);
}

TEST(PatchTwin, LearnMapsTheNextControllerAndTellsTheUi) {
    twin_rig rig;
    auto* a = rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, -1, float_bytes(0), range(0, 1));
    auto* b = rig.init(DSP_PP_TYPE_FLOAT, 0x9002, -1, -1, float_bytes(0), range(0, 1));
    // As a controller id, -2 asks to learn, -1 means unmapped, and other values used here are real
    // controllers.
    rig.send(0x9001, fourcc("CCID"), int_bytes(-2));
    EXPECT_EQ(rig.manager->GetLearnTarget(), a);
    // A second twin asking replaces the first, which waits no more on
    // either side.
    rig.send(0x9002, fourcc("CCID"), int_bytes(-2));
    EXPECT_EQ(rig.manager->GetLearnTarget(), b);
    EXPECT_EQ(a->GetControllerId(), -1);
    auto ended = take(rig.app);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].handle, 0x9001u);
    EXPECT_EQ(ended[0].id, fourcc("lern"));
    // The UI side is told -1 for the twin that lost its turn, so it can stop showing it as
    // waiting.
    EXPECT_EQ(ended[0].payload, int_bytes(-1));
    rig.send(0x9001, fourcc("CCID"), int_bytes(-2));
    EXPECT_EQ(b->GetControllerId(), -1);
    // Clears the notice that the second twin's wait has ended, so the next take starts with the
    // learned controller.
    take(rig.app);
    rig.manager->OnMidiController(0, 0x4000123, 0.25f); // an NRPN counts too
    // One controller is enough: it ends the learning, maps the twin and also sets its value, which
    // is why a value message follows.
    EXPECT_EQ(rig.manager->GetLearnTarget(), nullptr);
    EXPECT_EQ(rig.manager->MappedCount(0x4000123), 1);
    auto msgs = take(rig.app);
    ASSERT_EQ(msgs.size(), 2u); // "lern", then the learned controller's value
    EXPECT_EQ(msgs[0].handle, 0x9001u);
    EXPECT_EQ(msgs[0].id, fourcc("lern"));
    EXPECT_EQ(msgs[0].payload, int_bytes(0x4000123));
    EXPECT_EQ(msgs[1].id, fourcc("ppc"));
    // -1 unmaps.
    rig.send(0x9001, fourcc("CCID"), int_bytes(-1));
    EXPECT_EQ(rig.manager->MappedCount(0x4000123), 0);
}

TEST(PatchTwin, PatcIsAnsweredByOnePat2) {
    twin_rig rig;
    std::vector<uint8_t> p;
    put32(p, 42);
    // Written straight to the automation queue and drained by hand, so the answer can be checked
    // without running the engine.
    my_msg_que_output_stream s(rig.engine.GetAutomationQueue(), twin_rig::manager_handle, fourcc("patc"));
    s.write(p.data(), 4);
    s.send();
    rig.engine.DrainAutomationQueue();
    auto msgs = take(rig.app);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].handle, twin_rig::manager_handle);
    EXPECT_EQ(msgs[0].id, fourcc("pat2"));
    // The program, then the count of the UI side's own selections heard.
    std::vector<uint8_t> want = int_bytes(42);
    // No pcur was sent in this test, so the count of selections is still zero.
    put32(want, 0);
    EXPECT_EQ(msgs[0].payload, want);
    EXPECT_EQ(rig.manager->GetCurrentProgram(), 42);
}

TEST(PatchTwin, APatcPlaysEachTwinsValueForTheProgramAndKeepsWhatTheCurrentOneTakes) {
    twin_rig rig;
    auto* f = rig.init(DSP_PP_TYPE_FLOAT, 0x9001, 0, -1, float_bytes(0), range(0, 10));
    rig.init(DSP_PP_TYPE_BOOL, 0x9003, 2, -1, std::vector<uint8_t>{0}, {});
    std::vector<uint8_t> table;
    // The table is the first program, the number of values, then the values in the twin's own
    // range, not normalised: 3.0 for program 3 reads back as 0.3 on 0 to 10.
    put32(table, 1);
    put32(table, 3);
    for (float v : {1.0f, 2.0f, 3.0f}) put_float(table, v); // programs 1 to 3
    rig.send(0x9001, fourcc("ppv"), table);
    std::vector<uint8_t> ignores;
    put32(ignores, 0);
    // A count of -1 with no values marks a twin that ignores program changes.
    put32(ignores, -1);
    rig.send(0x9003, fourcc("ppv"), ignores);
    std::vector<uint8_t> pcur;
    put32(pcur, 2);
    put32(pcur, 5); // the UI side's fifth selection
    rig.send(twin_rig::manager_handle, fourcc("pcur"), pcur);
    rig.run();
    rig.sink.values.clear();
    take(rig.app);

    // The current program (2) takes a host value and keeps it.
    rig.send(0x9001, fourcc("ppca"), float_bytes(0.9f));
    rig.run();
    // Leaving program 2 and returning shows whether the host's value was kept: 0.9 is 9.0 on this
    // range and has replaced the 2.0 from the table.
    rig.manager->SelectProgram(3);
    rig.run();
    EXPECT_FLOAT_EQ(f->GetNormalised(), 0.3f);
    rig.manager->SelectProgram(2);
    rig.run();
    ASSERT_EQ(rig.sink.values.size(), 3u) << "the host's value, program 3, program 2; the bool ignores them";
    EXPECT_FLOAT_EQ(rig.sink.values[1].f, 3.0f);
    EXPECT_FLOAT_EQ(rig.sink.values[2].f, 9.0f);
    auto msgs = take(rig.app);
    // One value message for the host's change, then one pat2 for each of the two selections.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1].id, fourcc("pat2"));
    std::vector<uint8_t> want = int_bytes(3);
    // The 5 from pcur is handed back unchanged, so the UI side can tell which of its own
    // selections the DSP side had heard by then.
    put32(want, 5);
    EXPECT_EQ(msgs[1].payload, want);
    rig.manager->SelectProgram(900);
    // A program past the end is held at the last one, 127, and not refused.
    EXPECT_EQ(rig.manager->GetCurrentProgram(), 127);
}

TEST(PatchTwin, MetaChangesTheEnumList) {
    twin_rig rig;
    auto* t = rig.init(DSP_PP_TYPE_ENUM, 0x9002, 1, -1, std::vector<uint8_t>{0, 0}, text_bytes("A,B"));
    rig.send(0x9002, fourcc("meta"), text_bytes("A,B,C,D"));
    // The new list leaves the index at 0, and the first entry is 0.0 whatever the length.
    EXPECT_FLOAT_EQ(t->GetNormalised(), 0.0f);
    rig.send(0x9002, fourcc("ppca"), float_bytes(1.0f));
    // Full scale now means index 3, the last of four entries; with the old list of two it would
    // have been 1. The twin handles a message as it is sent, so no run is needed before looking at
    // it.
    EXPECT_EQ(static_cast<dsp_patch_parameter_enum*>(t)->GetValue(), 3);
}
