// "Switch (1->Many)" and "Switch (Many->1)" in a real container, with as
// many plugs from the spare pin as wires (the way a document builds them):
// choices clamp, a deselected output is cleared and announced, unchosen
// inputs do not disturb the output, and nothing wired means sleep.

#include "modules/signal/ug_switch.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A switch with n plugs from its spare pin, facing dir.
template <class S> S* add_switch(container_rig& rig, int n, int32_t dir) {
    // The new plugs follow the switch's fixed ones, so the i-th is found at pn_spare_output + i.
    // With n of 0 the switch keeps no plug on its many side.
    auto* s = rig.add<S>();
    for (int i = 0; i < n; ++i) {
        auto* p = new UPlug(s, dir, DT_AUDIO);
        s->add_plug(p);
        p->AllocateData();
    }
    return s;
}

// Copies the samples from index from to the end; from must not exceed the number captured.
std::vector<float> tail(const rig_capture& c, size_t from) {
    return {c.samples.begin() + static_cast<long>(from), c.samples.end()};
}

TEST(SignalSwitch, ChoicesClampToTheFirstAndLastPlug) {
    const struct {
        const char* choice;
        // Counted among all the switch's plugs, where the first spare is 2. With three spares,
        // choice 1 gives 2 + 1 = 3, while 7 clamps to the last, 2 + 2 = 4, and -2 to the first, 2.
        int plug; // of the chosen output, or input
    } cases[] = {{"-2", 2}, {"0", 2}, {"1", 3}, {"2", 4}, {"3", 4}, {"7", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("choice ") + c.choice);
        {
            // Each class gets a rig of its own, so both start from time 0 with nothing carried
            // over from the previous case.
            container_rig rig;
            auto* sw = add_switch<ug_switch>(rig, 3, DR_OUT);
            auto* src = rig.add<rig_source>();
            src->value = 0.3f;
            connect_plugs(src->get_plug(0), sw->get_plug(ug_switch::pn_input));
            std::vector<rig_capture*> outs;
            for (int i = 0; i < 3; ++i) {
                outs.push_back(rig.add<rig_capture>());
                connect_plugs(sw->get_plug(ug_switch::pn_spare_output + i), outs.back()->get_plug(0));
            }
            sw->get_plug(ug_switch::pn_choice)->SetValueText(c.choice);
            rig.build();
            rig.run(32);
            EXPECT_EQ(sw->chosen_index(), c.plug);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(outs[static_cast<size_t>(i)]->samples.back(),
                          ug_switch::pn_spare_output + i == c.plug ? 0.3f : 0.0f)
                    << "output " << i;
        }
        {
            container_rig rig;
            auto* sw = add_switch<ug_switch2>(rig, 3, DR_IN);
            for (int i = 0; i < 3; ++i) {
                auto* src = rig.add<rig_source>();
                // The inputs carry about 0.1, 0.2 and 0.3, so the output's value tells which one
                // was passed on.
                src->value = 0.1f * static_cast<float>(i + 1);
                connect_plugs(src->get_plug(0), sw->get_plug(ug_switch::pn_spare_output + i));
            }
            auto* out = rig.add<rig_capture>();
            // On the many-to-one switch the plug at pn_input is the output; the two classes share
            // the index, not the direction.
            connect_plugs(sw->get_plug(ug_switch::pn_input), out->get_plug(0));
            sw->get_plug(ug_switch::pn_choice)->SetValueText(c.choice);
            rig.build();
            rig.run(32);
            // chosen() counts from the first spare, unlike chosen_index() above, which counts from
            // the first plug; hence the subtraction.
            EXPECT_EQ(sw->chosen(), c.plug - ug_switch::pn_spare_output);
            // Plug 2 carries 0.1 times 1, so the factor is plug - 1. Repeating the source's own
            // expression gives the same float, which allows an exact comparison.
            EXPECT_EQ(out->samples.back(), 0.1f * static_cast<float>(c.plug - 1));
            EXPECT_EQ(out->last_state(), ST_STATIC);
        }
    }
}

TEST(SignalSwitch, ADeselectedOutputIsZeroFilledAndAnnouncedStatic) {
    container_rig rig;
    auto* sw = add_switch<ug_switch>(rig, 2, DR_OUT);
    auto* src = rig.add<rig_source>();
    // The ramp starts at 0.001 and is never zero, so a zero at an output cannot be a copied
    // sample. Sample 47 is 0.048.
    src->stream = [](uint32_t t) { return 0.001f * static_cast<float>(t + 1); };
    connect_plugs(src->get_plug(0), sw->get_plug(ug_switch::pn_input));
    rig_capture* out[2];
    for (int i = 0; i < 2; ++i) {
        out[i] = rig.add<rig_capture>();
        connect_plugs(sw->get_plug(ug_switch::pn_spare_output + i), out[i]->get_plug(0));
    }
    sw->get_plug(ug_switch::pn_choice)->SetValueText("0");
    rig.build();
    rig.run(48);
    EXPECT_EQ(out[0]->last_state(), ST_RUN);
    EXPECT_EQ(out[0]->samples[47], 0.048f);
    EXPECT_EQ(out[1]->samples[47], 0.0f);

    sw->get_plug(ug_switch::pn_choice)->SetValueText("1");
    rig.run(64);
    // The time the newly chosen output was announced, taken from the capture because the test does
    // not fix the exact sample. The checks below accept 48 to 63, within 16 samples of the new
    // choice.
    const uint32_t at = out[1]->states.back().time;
    EXPECT_EQ(out[1]->last_state(), ST_RUN);
    EXPECT_EQ(out[0]->last_state(), ST_STATIC);
    // Both outputs must change at the same timestamp, so there is no gap or overlap between them.
    EXPECT_EQ(out[0]->states.back().time, at);
    ASSERT_GE(at, 48u);
    ASSERT_LT(at, 64u);
    // The two runs make 48 + 64 = 112 samples; if the change falls at 48, the last 64 must be
    // zero.
    EXPECT_EQ(tail(*out[0], at), std::vector<float>(112 - at, 0.0f));
    for (size_t t = at; t < 112; ++t) EXPECT_EQ(out[1]->samples[t], 0.001f * static_cast<float>(t + 1)) << t;

    // The cleared block stays cleared once the zeros stop.
    rig.run(64);
    EXPECT_EQ(tail(*out[0], 112), std::vector<float>(64, 0.0f));
}

TEST(SignalSwitch, ManyToOneIgnoresStateChangesOfUnchosenInputs) {
    container_rig rig;
    auto* sw = add_switch<ug_switch2>(rig, 2, DR_IN);
    rig_source* src[2];
    for (int i = 0; i < 2; ++i) {
        src[i] = rig.add<rig_source>();
        src[i]->value = 0.1f * static_cast<float>(i + 1);
        connect_plugs(src[i]->get_plug(0), sw->get_plug(ug_switch::pn_spare_output + i));
    }
    auto* out = rig.add<rig_capture>();
    connect_plugs(sw->get_plug(ug_switch::pn_input), out->get_plug(0));
    sw->get_plug(ug_switch::pn_choice)->SetValueText("0");
    rig.build();
    rig.run(64);
    // Remembered so that the next run can show that no further announcement was made, even one
    // repeating the same value.
    const size_t announced = out->states.size();
    EXPECT_FALSE(rig.engine.IsLinked(sw)); // a static input: it sleeps

    // These values start at 64, far from the steady 0.1, so any leak from the unchosen input would
    // be plain in the output.
    src[1]->set_stream(64, [](uint32_t t) { return static_cast<float>(t); });
    rig.run(64);
    EXPECT_EQ(out->states.size(), announced);
    EXPECT_EQ(tail(*out, 64), std::vector<float>(64, 0.1f));

    // The chosen input must still get through after the switch has slept: its change wakes the
    // switch, and sample 150 is 0.5 * 150 = 75.
    src[0]->set_stream(128, [](uint32_t t) { return 0.5f * static_cast<float>(t); });
    rig.run(64);
    EXPECT_EQ(out->last_state(), ST_RUN);
    EXPECT_EQ(out->samples[150], 75.0f);
}

TEST(SignalSwitch, WithNothingWiredOnItsManySideItSleeps) {
    container_rig rig;
    auto* one_to_many = add_switch<ug_switch>(rig, 0, DR_OUT);
    auto* many_to_one = add_switch<ug_switch2>(rig, 0, DR_IN);
    auto* src = rig.add<rig_source>();
    // A running input would give the one-to-many switch work in every block if it had an output,
    // so its sleep below is due to the missing wires.
    src->stream = [](uint32_t t) { return static_cast<float>(t); };
    connect_plugs(src->get_plug(0), one_to_many->get_plug(ug_switch::pn_input));
    auto* out = rig.add<rig_capture>();
    connect_plugs(many_to_one->get_plug(ug_switch::pn_input), out->get_plug(0));
    // Choice 1 names a plug that neither switch has, which also exercises the choice handling with
    // an empty range.
    one_to_many->get_plug(ug_switch::pn_choice)->SetValueText("1");
    many_to_one->get_plug(ug_switch::pn_choice)->SetValueText("1");
    rig.build();
    rig.run(64);
    EXPECT_FALSE(rig.engine.IsLinked(one_to_many));
    EXPECT_FALSE(rig.engine.IsLinked(many_to_one));
    EXPECT_EQ(out->samples, std::vector<float>(64, 0.0f));
}

} // namespace
