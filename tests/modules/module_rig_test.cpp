// The rig itself: sources reach a module, captures see every sample and the
// stream states, and a settled module leaves the run list.

#include "module_rig_fixture.h"

#include <gtest/gtest.h>

namespace {
// Doubles its input and follows the input's stream state: while it streams the module runs on,
// otherwise it computes until the sleep countdown is used up and then goes to sleep. The factor of
// 2 lets a test tell processed samples from the source's own.
class ug_double : public ug_base {
public:
    ug_double() { set_process(&ug_double::process_run); }
    ug_base* create_instance() override { return new ug_double; }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "In", DR_IN, DT_AUDIO, "0", "", 0, "",
                          &in_);
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    void on_plug_state_change(uint32_t t, connector*, state_type) override {
        if (get_plug(0)->state == ST_RUN) {
            set_process(&ug_double::process_run);
            get_plug(1)->TransmitState(t, ST_RUN);
        } else {
            set_process(&ug_double::process_static);
            reset_sleep_countdown();
            get_plug(1)->TransmitState(t, ST_STATIC);
        }
    }

private:
    void process_run(int o, int n) {
        for (int i = 0; i < n; ++i) out_[o + i] = 2.0f * in_[o + i];
    }
    void process_static(int o, int n) {
        // The output is still computed here, so the buffer holds the doubled constant by the time
        // the module sleeps.
        process_run(o, n);
        if ((sleep_countdown -= n) <= 0) set_process(&ug_base::process_sleep);
    }
    float* in_ = nullptr;
    float* out_ = nullptr;
};
} // namespace

TEST(ModuleRig, StreamsConstantsAndStates) {
    module_rig rig;
    auto& twice = rig.add(new ug_double);
    auto& src = rig.stream([](uint32_t t) { return static_cast<float>(t) * 0.001f; });
    rig.connect(src, 0, twice, 0);
    auto& out = rig.capture(twice, 1);
    // The first run also starts the engine. Blocks of 30, 30, 30 and 10 check that no sample is
    // lost or repeated at a block edge.
    rig.run(100, 30);
    ASSERT_EQ(out.samples.size(), 100u);
    // The generator gives 0.007 at time 7, doubled to 0.014.
    EXPECT_FLOAT_EQ(out.samples[7], 0.014f);
    EXPECT_EQ(out.last_state(), ST_RUN);

    src.set_value(rig.now(), 0.25f);
    // Long enough for the change to 0.25 to arrive and for the sleep countdown to run out after
    // it.
    rig.run(200);
    EXPECT_FLOAT_EQ(out.samples.back(), 0.5f);
    EXPECT_EQ(out.states.back().state, ST_STATIC);
    EXPECT_FALSE(rig.engine.IsLinked(&twice)); // settled and asleep
}
