// "sdk" messages between an external module's engine object and its GUI
// instance: what arrives from the engine is handed on whole or not at all,
// and a message whose framing is wrong is dropped with the rest of its ring.
#include "tests/hosting/external_face_fixture.h"

#include "engine/helpers.h"
#include "engine/my_memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

class CPlugin2Sdk : public face_rig {};

std::vector<uint8_t> payload(int32_t value, int32_t count, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &value, 4);
    std::memcpy(out.data() + 4, &count, 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

TEST_F(CPlugin2Sdk, TheEnginesMessagesReachTheInstanceWhole) {
    CPlugin2* m = add_gain();
    qvm_face_probe& probe = *probe_of(*m);
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        bool handed_on;
        intptr_t index, value;
    } cases[] = {
        {"three bytes", payload(7, 3, {1, 2, 3}), true, 3, 7},
        {"none", payload(-5, 0, {}), true, 0, -5},
        {"the most", payload(1, 4096, std::vector<uint8_t>(4096, 9)), true, 4096, 1},
        {"too many", payload(1, 4097, std::vector<uint8_t>(4097, 9)), false, 0, 0},
        {"a negative count", payload(1, -1, {1, 2, 3}), false, 0, 0},
        {"fewer bytes than its count", payload(1, 4, {1, 2, 3}), false, 0, 0},
        {"no count", {7, 0, 0, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        const int32_t before = probe.messages;
        my_memory_input_stream in(c.stream.data(), static_cast<int>(c.stream.size()));
        m->on_message(fourcc("sdk"), in);
        EXPECT_EQ(in.failed(), !c.handed_on) << c.what;
        if (!c.handed_on) {
            EXPECT_EQ(probe.messages, before) << c.what;
            continue;
        }
        ASSERT_EQ(probe.messages, before + 1) << c.what;
        const qvm_probe_call* call = last_call(probe, 6);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->index, c.index) << c.what;
        EXPECT_EQ(call->value, c.value) << c.what;
        EXPECT_EQ(in.bytes_left(), 0) << c.what;
        const size_t shown = std::min<size_t>(c.index, sizeof probe.message);
        EXPECT_EQ(std::vector<uint8_t>(probe.message, probe.message + shown),
                  std::vector<uint8_t>(c.stream.begin() + 8, c.stream.begin() + 8 + shown))
            << c.what;
    }
}

TEST_F(CPlugin2Sdk, NothingGoesToAnEngineObjectThatIsNotThere) {
    CPlugin2* m = add_gain();
    char bytes[4] = "abc";
    // No engine, and an engine without the module's object.
    EXPECT_EQ(face_call(*m, 2, 3, 7, bytes), 0);
    container_rig engine;
    doc.app.engine = &engine.engine;
    engine.engine.SetDirectDrainAllowed(false);
    EXPECT_EQ(face_call(*m, 2, 3, 7, bytes), 0);
    EXPECT_FALSE(engine.engine.GetUiQueue().has_unread());
    doc.app.engine = nullptr;
}

namespace {

class CPlugin2SdkEngine : public panel_module_test::engine_panel_rig {
protected:
    gain_library gains;
};

} // namespace

TEST_F(CPlugin2SdkEngine, AClickAsksTheEngineObjectAndItsAnswerShowsOnTheFace) {
    auto* m = add_as<CPlugin2>(gain_id);
    ASSERT_NE(m, nullptr);
    m->GetPlugAt(gain)->SetValueText("0.25");
    ASSERT_NE(build(m), nullptr);
    start();
    open_panel();
    CVisualOb* w = face_widget_in(face_of(m), m);
    ASSERT_NE(w, nullptr);
    click(w);
    run(32);
    pump();
    qvm_face_probe& probe = *probe_of(*m);
    ASSERT_EQ(probe.messages, 1);
    EXPECT_EQ(probe.message_value, 2);
    EXPECT_TRUE(probe.has_gain);
    EXPECT_EQ(probe.gain, 0.25f);

    // An engine on its way out takes nothing more.
    engine.engine.RequestStop();
    click(w);
    EXPECT_FALSE(engine.engine.GetUiQueue().has_unread());
    run(32);
    pump();
    EXPECT_EQ(probe.messages, 1);
}

} // namespace external_face_test
