// MIDI controllers moving a nested plug-in's parameters through the "VST
// Plugin" engine module: 14-bit values, NRPN numbers, and the map the UI
// side rebuilds when a parameter's controller changes.
#include "tests/hosting/vst_plugin_module_fixture.h"

#include <gtest/gtest.h>

namespace {

// Status, controller and value go into the low, second and third byte: cc(7, 100) is 0x6407B0.
// Channels count from 0.
constexpr uint32_t cc(int controller, int value, int channel = 0) {
    return static_cast<uint32_t>(0xB0 | channel) | static_cast<uint32_t>(controller) << 8 |
           static_cast<uint32_t>(value) << 16;
}

// 16256 is 127 << 7, so a controller at 127 with no low bits gives exactly 1.0, and 100 << 7 =
// 12800 gives about 0.787.
float sent(int value14) {
    return static_cast<float>(value14) / 16256.0f;
}

struct automation_rig {
    vst_module_rig r{64};
    midi_feeder* feeder = nullptr;
    ug_vst_plugin* m = nullptr;

    explicit automation_rig(bool automation = true) {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(r.load(nested_form("plain")), 0);
        r.doc.add_parameter(7);
        r.doc.add_parameter(99, 300);
        r.doc.add_parameter(200);
        feeder = &r.rig.add(new midi_feeder);
        m = &r.build({.automation = automation});
        r.rig.connect(*feeder, 0, *m, ug_vst_plugin::pn_midi_in);
        r.rig.start();
    }
    // The controllers, one per sample, in one block.
    void play(std::initializer_list<uint32_t> messages) {
        // One sample apart keeps the messages in their order; the run takes in 64 samples, so a
        // longer list would not be played whole.
        uint32_t t = r.rig.now();
        for (uint32_t message : messages) feeder->send(t++, message);
        r.rig.run(64);
    }
    float value(int parameter) const { return r.doc.values.at(static_cast<size_t>(parameter)); }
};

} // namespace

TEST(VstPluginModuleAutomation, ControllerAndItsLsbPartnerSetTheHighAndLowBits) {
    automation_rig a;
    a.play({cc(7, 100)});
    EXPECT_EQ(a.value(0), sent(100 << 7));
    EXPECT_TRUE(a.r.doc.refresh_pending) << "the document side is asked to show it";
    // Controller 39 is 7 + 32, the low half of the pair. It replaces the low 7 bits and keeps the
    // high ones: 12800 | 5 = 12805.
    a.play({cc(39, 5)});
    EXPECT_EQ(a.value(0), sent(100 << 7 | 5));
    a.play({cc(7, 20, 1)});
    EXPECT_EQ(a.value(0), sent(100 << 7 | 5)) << "channel 2 moves nothing";
    EXPECT_FALSE(a.r.doc.parameters[2]->WasSent()) << "controller 200 is not mapped";

    automation_rig off(false);
    off.play({cc(7, 100)});
    EXPECT_EQ(off.value(0), 0.0f);
}

TEST(VstPluginModuleAutomation, DataEntryMovesTheParameterOfTheChosenNrpnOnly) {
    automation_rig a;
    // Controllers 99 and 98 choose the NRPN 2 << 7 | 44 = 300, the number given to parameter 1;
    // data entry on 6 then sets the high bits.
    a.play({cc(99, 2), cc(98, 44), cc(6, 64)});
    EXPECT_EQ(a.value(1), sent(64 << 7));
    // The chosen NRPN holds from one block to the next, so 38, the low half of data entry, still
    // reaches the parameter.
    a.play({cc(38, 3)});
    EXPECT_EQ(a.value(1), sent(64 << 7 | 3));
    a.play({cc(101, 0), cc(6, 100)});
    EXPECT_EQ(a.value(1), sent(64 << 7 | 3)) << "an RPN was chosen since";
    // 2 << 7 | 45 is 301, one past the mapped number.
    a.play({cc(99, 2), cc(98, 45), cc(6, 100)});
    EXPECT_EQ(a.value(1), sent(64 << 7 | 3)) << "another NRPN";
}

TEST(VstPluginModuleAutomation, ANewControllerTakesEffectThroughCommand8) {
    automation_rig a;
    a.r.doc.parameters[0]->SetMidiControllerId(10); // rebuilds the map and queues command 8
    // The run lets the engine take the new map from its queue before any controller is played.
    a.r.rig.run(64);
    a.play({cc(7, 90), cc(10, 20)});
    EXPECT_EQ(a.value(0), sent(20 << 7));
    // An id of -1 takes the parameter off the map; its value stays where controller 10 last put
    // it.
    a.r.doc.parameters[0]->SetMidiControllerId(-1);
    a.r.rig.run(64);
    a.play({cc(10, 30)});
    EXPECT_EQ(a.value(0), sent(20 << 7));
}
