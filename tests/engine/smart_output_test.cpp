// smart_output driven by a module in an engine: ramp shapes, the stream
// states its plug announces, and the one sub-block of held samples.

#include "../modules/module_rig_fixture.h"

#include "engine/smart_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One audio output written by a smart_output; records each piece's
// may-sleep answer.
class ramp_module : public ug_base {
public:
    explicit ramp_module(int32_t mode, int32_t length) : out(mode, length) {
        set_process(&ramp_module::process_out);
    }
    ug_base* create_instance() override { return new ramp_module(out.ramp_mode, out.default_ramp_length); }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &buffer_);
    }
    void open() override {
        ug_base::open();
        out.attach(get_plug(0));
    }

    smart_output out;
    std::vector<bool> may_sleep;

private:
    void process_out(int offset, int count) {
        bool rest = true;
        out.process(offset, count, rest);
        may_sleep.push_back(rest);
    }
    float* buffer_ = nullptr;
};

struct SmartOutput : ::testing::Test {
    module_rig rig{64};
    ramp_module* m = nullptr;
    rig_capture* cap = nullptr;

    void make(int32_t mode, int32_t length) {
        m = &rig.add(new ramp_module(mode, length));
        cap = &rig.capture(*m, 0);
        rig.run(64); // the first held sub-block of 0
        cap->samples.clear();
        cap->states.clear();
        m->may_sleep.clear();
    }
    std::vector<float> first(size_t n) const { return {cap->samples.begin(), cap->samples.begin() + n}; }
};

TEST_F(SmartOutput, LinearRampOverFourSamples) {
    make(smart_output::ramp_linear, 4);
    const uint32_t t0 = rig.now();
    m->out.set_value(t0, 1.0f);
    rig.run(64);
    EXPECT_EQ(first(6), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(cap->states.size(), 2u);
    EXPECT_EQ(cap->states[0].state, ST_RUN);
    EXPECT_EQ(cap->states[0].time, t0);
    EXPECT_EQ(cap->states[1].state, ST_STATIC);
    EXPECT_EQ(cap->states[1].time, t0 + 3); // the fourth sample
    EXPECT_EQ(m->out.value, 1.0f);
    EXPECT_TRUE(m->out.is_static());
}

TEST_F(SmartOutput, CubicRampFollowsTheSmoothStep) {
    struct {
        float from, to;
        int n;
    } cases[] = {{0.0f, 1.0f, 2}, {0.0f, 1.0f, 4}, {0.5f, -0.3f, 7}};
    for (const auto& c : cases) {
        module_rig r{64};
        auto& mod = r.add(new ramp_module(smart_output::ramp_cubic, c.n));
        auto& got = r.capture(mod, 0);
        r.run(64);
        mod.out.set_value_ramped(r.now(), c.from, 1); // a jump to the start value
        r.run(64);
        got.samples.clear();
        mod.out.set_value(r.now(), c.to);
        r.run(64);
        for (int i = 1; i <= c.n; ++i) {
            const double t = static_cast<double>(i) / c.n;
            const double want = c.from + (c.to - c.from) * (3 * t * t - 2 * t * t * t);
            EXPECT_NEAR(got.samples[static_cast<size_t>(i - 1)], want, 1e-6) << c.n << " sample " << i;
        }
        EXPECT_EQ(got.samples[static_cast<size_t>(c.n - 1)], c.to); // ends exactly on the target
        EXPECT_EQ(got.samples[static_cast<size_t>(c.n)], c.to);
    }
    // Over 2 the ramp is 0.5 then 1.0.
    make(smart_output::ramp_cubic, 2);
    m->out.set_value(rig.now(), 1.0f);
    rig.run(64);
    EXPECT_EQ(first(3), (std::vector<float>{0.5f, 1.0f, 1.0f}));
}

TEST_F(SmartOutput, ZeroLengthOrJumpModeJumpsWithoutStreaming) {
    struct {
        int32_t mode, length;
    } cases[] = {
        {smart_output::ramp_linear, 0}, {smart_output::ramp_cubic, -3}, {smart_output::ramp_jump, 8}};
    for (const auto& c : cases) {
        module_rig r{64};
        auto& mod = r.add(new ramp_module(c.mode, c.length));
        auto& got = r.capture(mod, 0);
        r.run(64);
        got.states.clear();
        got.samples.clear();
        const uint32_t t0 = r.now();
        mod.out.set_value(t0, 0.7f);
        r.run(64);
        EXPECT_EQ(got.samples[0], 0.7f) << c.mode;
        ASSERT_EQ(got.states.size(), 1u) << c.mode; // no ST_RUN
        EXPECT_EQ(got.states[0].state, ST_STATIC);
        EXPECT_EQ(got.states[0].time, t0);
    }
}

TEST_F(SmartOutput, SameTargetWhileStaticDoesNothingButRestartsARunningRamp) {
    make(smart_output::ramp_linear, 4);
    m->out.set_value(rig.now(), 1.0f);
    rig.run(2); // 0.25, 0.5: the next sample would be 0.75
    m->out.set_value(rig.now(), 1.0f);
    rig.run(62);
    EXPECT_EQ(first(7), (std::vector<float>{0.25f, 0.5f, 0.8125f, 0.875f, 0.9375f, 1.0f, 1.0f}));
    EXPECT_EQ(cap->states.back().state, ST_STATIC);

    rig.run(64);
    rig.run(64); // at rest now
    cap->states.clear();
    m->may_sleep.clear();
    m->out.set_value(rig.now(), 1.0f);
    rig.run(64);
    EXPECT_TRUE(cap->states.empty());
    EXPECT_EQ(m->may_sleep, (std::vector<bool>{true}));
}

TEST_F(SmartOutput, HeldValueIsWrittenForOneSubBlockAfterTheRamp) {
    make(smart_output::ramp_linear, 4);
    m->out.set_value(rig.now(), 1.0f);
    rig.run(64); // ramp ends at sample 3; the rest of the piece holds 1
    rig.run(32);
    rig.run(32); // the held sub-block
    EXPECT_EQ(m->may_sleep, (std::vector<bool>{false, false, false}));

    // Past the countdown nothing is written: a mark left in the buffer stays.
    m->out.buffer[5] = -9.0f;
    m->may_sleep.clear();
    rig.run(64);
    EXPECT_EQ(m->out.buffer[5], -9.0f);
    EXPECT_EQ(m->may_sleep, (std::vector<bool>{true}));

    // A restarted countdown that has run out stays out.
    m->out.reset_countdown();
    rig.run(64);
    EXPECT_EQ(m->out.buffer[5], -9.0f);
}

} // namespace
