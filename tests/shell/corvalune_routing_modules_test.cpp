// Routing and converter modules in patches the patch tool writes in its
// patch form, played through the plug-in's entry point: a list output
// driving a switch, a feedback loop, a wired fixed value.
#include "tests/shell/patch_library_fixture.h"

#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int block = 256; // sub-blocks of 128

struct stereo {
    std::vector<float> left, right;
};

// Plays blocks of the effect with inputs given per frame.
stereo play(const std::string& name, const std::string& patch, int blocks,
            const std::function<float(int)>& in_left, const std::function<float(int)>& in_right) {
    patch_library lib(name, patch);
    qvhost::host_context host;
    qvhost::plugin_instance p(lib.path, host);
    p.open();
    p.set_sample_rate(44100);
    p.set_block_size(block);
    p.resume();
    stereo out;
    std::vector<float> il(block), ir(block), ol(block), orr(block);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i) {
            il[i] = in_left(b * block + i);
            ir[i] = in_right(b * block + i);
        }
        float* ins[] = {il.data(), ir.data()};
        float* outs[] = {ol.data(), orr.data()};
        p.effect()->processReplacing(p.effect(), ins, outs, block);
        out.left.insert(out.left.end(), ol.begin(), ol.end());
        out.right.insert(out.right.end(), orr.begin(), orr.end());
    }
    return out;
}

std::string effect(const std::string& modules, const std::string& wires) {
    return R"({"document": {"unique_id": "QvRt"}, "patch": {"modules": [{"id": "top", "type": "Container",
      "title": "Routing", "modules": [)" +
           modules + R"(], "wires": [)" + wires + "]}]}}";
}

} // namespace

// The list output takes the entries of the switch's inputs (0, 1, 2): each
// entry's window reaches a third of a step into its neighbours', so 0.242
// and 0.233 hold the entry before them.
TEST(CorvaluneRoutingModules, AVoltageToListDrivesASwitch) {
    static const float steps[] = {0.425f, 0.242f, 0.175f, 0.233f, 0.758f};
    const stereo out = play("ListSwitch",
                            effect(R"js({"id": "list", "type": "Voltage To List", "title": "To List"},
                                     {"id": "switch", "type": "Switch (Many->1)", "title": "Switch"},
                                     {"id": "invert", "type": "Inverter", "title": "Invert"})js",
                                   R"js({"from": ["io", "In Left"], "to": ["list", "Signal in"]},
                                     {"from": ["list", "List Out"], "to": ["switch", "Choice"]},
                                     {"from": ["io", "In Right"], "to": ["switch", "Spare Input"]},
                                     {"from": ["io", "In Right"], "to": ["invert", "Signal in"]},
                                     {"from": ["invert", "Signal Out"], "to": ["switch", "Spare Input"]},
                                     {"from": ["io", "In Left"], "to": ["switch", "Spare Input"]},
                                     {"from": ["switch", "Output"], "to": ["io", "Out Left"]})js"),
                            5, [](int i) { return steps[i / block]; }, [](int) { return 0.9f; });
    const float chosen[] = {-0.9f, -0.9f, 0.9f, 0.9f, 0.758f};
    for (int i = 0; i < 5 * block; ++i) ASSERT_FLOAT_EQ(out.left[i], chosen[i / block]) << "frame " << i;
}

// An impulse into a loop through an inverter comes back every sub-block
// with its sign turned, on the host output wired straight to the loop and
// through a VCA alike.
TEST(CorvaluneRoutingModules, AFeedbackLoopRepeatsEverySubBlock) {
    const stereo out =
        play("Loop",
             effect(R"js({"id": "delay", "type": "Feedback Delay", "title": "Delay"},
                      {"id": "invert", "type": "Inverter", "title": "Invert"},
                      {"id": "vca", "type": "VCA", "title": "VCA",
                       "values": {"Volume": "10", "Response Curve": "2"}})js",
                    R"js({"from": ["io", "In Left"], "to": ["delay", "Audio In"]},
                      {"from": ["delay", "Audio Out"], "to": ["invert", "Signal in"]},
                      {"from": ["invert", "Signal Out"], "to": ["delay", "Audio In"]},
                      {"from": ["delay", "Audio Out"], "to": ["io", "Out Left"]},
                      {"from": ["delay", "Audio Out"], "to": ["vca", "Signal"]},
                      {"from": ["vca", "Output"], "to": ["io", "Out Right"]})js"),
             4, [](int i) { return i == 0 ? 0.5f : 0.0f; }, [](int) { return 0.0f; });
    for (int i = 0; i < 4 * block; ++i) {
        const float expected = i % 128 != 0 || i == 0 ? 0.0f : ((i / 128) % 2 ? 0.5f : -0.5f);
        ASSERT_FLOAT_EQ(out.left[i], expected) << "frame " << i;
        ASSERT_NEAR(out.right[i], expected, 1e-6) << "frame " << i;
    }
}

TEST(CorvaluneRoutingModules, AWiredFixedValueKeepsItsValue) {
    const stereo out = play("Fixed",
                            effect(R"js({"id": "fixed", "type": "Fixed Values", "title": "Fixed",
                                       "values": {"Spare Value": "3"}})js",
                                   R"js({"from": ["fixed", "Spare Value"], "to": ["io", "Out Left"]})js"),
                            2, [](int) { return 0.0f; }, [](int) { return 0.0f; });
    for (int i = 0; i < 2 * block; i += 7) ASSERT_FLOAT_EQ(out.left[i], 0.3f) << "frame " << i;
}
