// "Controllers" on its own in a container, fed MIDI words directly: which
// controller messages each "Type" slot takes.
#include "modules/midi/ug_midi_controllers.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/midi/voice_fixture.h"
#include "tests/modules/pin_defaults_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct controllers_rig : container_rig {
    ug_midi_controllers* cc;
    std::vector<rig_capture*> outs; // controllers 1 to 4

    explicit controllers_rig(const std::vector<const char*>& types) {
        cc = add<ug_midi_controllers>();
        for (int i = 0; i < ug_midi_controllers::slot_count; ++i) {
            outs.push_back(add<rig_capture>());
            connect_plugs(cc->get_plug(ug_midi_controllers::pn_controller_1 + i), outs.back()->get_plug(0));
        }
        for (size_t i = 0; i < types.size(); ++i)
            cc->get_plug(ug_midi_controllers::pn_type_1 + static_cast<int>(i))->SetValueText(types[i]);
        give_pin_defaults(*cc);
        build();
    }
    // One controller message now, then a tenth of a second.
    void send(int controller, int value) {
        cc->post_midi_event(engine.now(), static_cast<int32_t>(midi_word(0xB0, controller, value)),
                            cc->get_plug(ug_midi_controllers::pn_midi_in));
        run(4410);
    }
    float last(int slot) const { return outs[static_cast<size_t>(slot)]->samples.back(); }
};

TEST(ControllersModule, EachSlotTakesItsControllerAndTheLsbBelowSixtyFour) {
    controllers_rig r({"1", "70", "-1", "1"});
    r.send(1, 127);
    EXPECT_FLOAT_EQ(r.last(0), 1.0f);
    EXPECT_FLOAT_EQ(r.last(3), 1.0f) << "two slots on one controller";
    r.send(33, 127);
    EXPECT_FLOAT_EQ(r.last(0), 16383.0f / 16256.0f);
    r.send(70, 64);
    EXPECT_FLOAT_EQ(r.last(1), 8192.0f / 16256.0f);
    r.send(102, 127); // 70 + 32 is no LSB
    EXPECT_FLOAT_EQ(r.last(1), 8192.0f / 16256.0f);
    r.send(31, 127); // "<none>" + 32
    r.send(127, 127);
    EXPECT_FLOAT_EQ(r.last(2), 0.0f) << "\"<none>\" takes nothing";
    // Everything still: the module rests.
    EXPECT_FALSE(r.engine.IsLinked(r.cc));
}

} // namespace
