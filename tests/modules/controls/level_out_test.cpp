// "Patch Parameter - Level Out": its responses, its publishing period and
// its sleep once the input has settled.
#include "modules/controls/ug_param_float_out.h"

#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The meter alone in a module_rig with its response and rate already set. A test then wires an
// input, calls rig.start() and runs samples.
struct level_rig {
    // Both pins are written straight into the plug data before start(), because the period is
    // taken when the module opens.
    explicit level_rig(int16_t response, int16_t rate = 10, double sample_rate = 44100.0)
        : rig(64, sample_rate), meter(rig.add(new ug_param_float_out)) {
        *static_cast<int16_t*>(meter.get_plug(ug_param_float_out::pn_response)->data) = response;
        *static_cast<int16_t*>(meter.get_plug(ug_param_float_out::pn_update_rate)->data) = rate;
    }
    // Declared before meter, whose initialiser calls rig.add().
    module_rig rig;
    ug_param_float_out& meter;
};

TEST(LevelOut, PeriodsFollowTheRateAndBadRatesCountAsTenHertz) {
    const struct {
        int rate;
        int32_t period;
    } rows[] = {{10, 4396}, {1, 42815}, {40, 1101}, {0, 4396}, {-5, 4396}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        EXPECT_EQ(ug_param_float_out::update_period(44100.0, r.rate), r.period);
        level_rig l(ug_param_float_out::peak, static_cast<int16_t>(r.rate));
        l.rig.start();
        EXPECT_EQ(l.meter.get_period(), r.period) << "taken when the module opens";
    }
    // 0.5 / 40.03 would cut to 0, so the floor of 1 applies.
    EXPECT_EQ(ug_param_float_out::update_period(0.5, 40), 1) << "never below one sample";
}

TEST(LevelOut, PeakJumpsToASampleAndDecaysByTheReleasePerSample) {
    level_rig l(ug_param_float_out::peak);
    auto& in = l.rig.stream([](uint32_t t) { return t == 0 ? 0.5f : 0.0f; });
    l.rig.connect(in, 0, l.meter, ug_param_float_out::pn_signal_in);
    l.rig.start();
    l.rig.run(1);
    EXPECT_FLOAT_EQ(l.meter.get_envelope(), 0.5f);
    l.rig.run(100);
    // Rounded to float before the powers are taken in double; a time constant of 0.03 s is 1323
    // samples here.
    const double release = static_cast<float>(std::exp(-1.0 / (0.03 * 44100.0)));
    EXPECT_NEAR(l.meter.get_envelope(), 0.5 * std::pow(release, 100), 1e-5);
    // Published at the next timer run, one period after the first, before
    // that sample: 4395 steps down.
    l.rig.run(4396);
    EXPECT_NEAR(l.meter.get_published_level(), 0.5 * std::pow(release, 4395), 1e-6);
}

TEST(LevelOut, HeadRoomDcFastAndAnUnknownResponse) {
    const struct {
        int16_t response;
        float input;
        float published;
    } rows[] = {
        {ug_param_float_out::headroom, 0.0f, 1.0f},
        {ug_param_float_out::dc_fast, 0.3f, 0.3f},
        {9, -0.2f, -0.2f}, // as DC (Fast), the pin's default
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.response);
        level_rig l(r.response);
        l.rig.constant(r.input, l.meter, ug_param_float_out::pn_signal_in);
        l.rig.start();
        // Far short of the 4396-sample period, so the level has to be out without waiting for a
        // full one.
        l.rig.run(64);
        EXPECT_FLOAT_EQ(l.meter.get_published_level(), r.published);
    }
}

TEST(LevelOut, SleepsAfterTwoQuietRunsAndWakesOnANewInputState) {
    level_rig l(ug_param_float_out::dc_fast);
    auto& in = l.rig.constant(0.25f, l.meter, ug_param_float_out::pn_signal_in);
    l.rig.start();
    l.rig.run(64);
    EXPECT_TRUE(l.meter.is_measuring());
    // Two whole periods on top of the first 64 samples leave room for two timer runs that find
    // 0.25 unchanged.
    l.rig.run(2 * 4396);
    EXPECT_FALSE(l.meter.is_measuring()) << "two runs without a change";
    EXPECT_FALSE(l.rig.engine.IsLinked(&l.meter));
    in.set_value(l.rig.now() + 10, 0.75f);
    l.rig.run(64);
    EXPECT_TRUE(l.meter.is_measuring());
    // The wake-up alone is checked above; one more period guarantees a timer run that publishes
    // the new level.
    l.rig.run(4396);
    EXPECT_FLOAT_EQ(l.meter.get_published_level(), 0.75f);
}

} // namespace
