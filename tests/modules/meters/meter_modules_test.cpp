// LED, peak meter and volt meter: what each shows, when it updates, and
// that a still input lets it sleep until the input changes again.
#include "modules/meters/UFreqResp.h"
#include "modules/meters/ug_led.h"
#include "modules/meters/ug_peak_meter.h"
#include "modules/meters/ug_volt_meter.h"

#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every value the meter showed, polled each `step` samples, repeats dropped.
template <class Meter> std::vector<float> shown(module_rig& rig, const Meter& m, int samples, int step = 64) {
    // The meter is read after a step has run, so the first entry is not the value it had on entry.
    // Whole steps are run, so the span rounds up: 4 * 7350 = 29400 samples become 460 steps of 64.
    std::vector<float> seen;
    for (int done = 0; done < samples; done += step) {
        rig.run(step);
        if (seen.empty() || seen.back() != m.display_value()) seen.push_back(m.display_value());
    }
    return seen;
}

TEST(LedIndicator, LightsAtTheSampleAndGoesDarkAtTheFirstUpdateWithoutAHigherOne) {
    module_rig rig;
    auto& led = rig.add(new ug_led);
    rig.connect(rig.stream([](uint32_t t) { return t == 1000 ? 0.34f : 0.0f; }), 0, led, ug_led::pn_signal_in);
    rig.constant(0.3333f, led, ug_led::pn_threshold); // the default 3.333 V
    EXPECT_EQ(led.display_value(), 0.0f);
    rig.start();
    EXPECT_EQ(led.display_value(), -1.0f);
    // Asserted, because the runs below are counted in intervals: 7350 is a sixth of 44100.
    ASSERT_EQ(led.update_interval(), 7350);
    // Samples 0 to 999 run here, so the single sample run next is the spike itself.
    rig.run(1000);
    EXPECT_EQ(led.display_value(), 0.0f);
    rig.run(1);
    EXPECT_EQ(led.display_value(), 100.0f) << "at once";
    // A span of 7350 samples holds one update wherever the spike falls between two. The first
    // update closes the interval that had the spike and keeps the light on; the second closes one
    // without it and turns it off.
    rig.run(7350);
    EXPECT_EQ(led.display_value(), 100.0f) << "the update after the spike keeps it";
    rig.run(7350);
    EXPECT_EQ(led.display_value(), 0.0f);
}

TEST(LedIndicator, AStillInputSleepsAndAChangeWakesIt) {
    module_rig rig(64, 5.0); // so few samples a second that the interval would be 0
    auto& led = rig.add(new ug_led);
    auto& signal = rig.constant(0.0f, led, ug_led::pn_signal_in);
    rig.constant(0.3333f, led, ug_led::pn_threshold);
    rig.start();
    // A sixth of 5 samples is 0.83, which truncates to 0; the interval is held at 1.
    EXPECT_EQ(led.update_interval(), 1);
    rig.run(640);
    EXPECT_FALSE(led.timer_running());
    EXPECT_FALSE(rig.engine.IsLinked(&led));
    signal.set_value(rig.now(), 0.5f);
    rig.run(64);
    EXPECT_EQ(led.display_value(), 100.0f);
    rig.run(640);
    EXPECT_EQ(led.display_value(), 100.0f) << "still above the threshold";
}

float square(uint32_t t) {
    return t % 2 ? -0.5f : 0.5f; // a 5 V peak
}

TEST(PeakMeter, ShowsTheLargestSampleAndFallsTwentyPerUpdate) {
    module_rig rig;
    auto& meter = rig.add(new ug_peak_meter);
    auto& in = rig.stream(square);
    rig.connect(in, 0, meter, ug_peak_meter::pn_signal_in);
    rig.start();
    EXPECT_EQ(shown(rig, meter, 4 * 7350).back(), 90.0f);
    in.set_value(rig.now(), 0.0f);
    // From 90 it takes nine falls of 20 to reach -90; the tenth would give -110 and stops at the
    // floor, -100. The span of 14 intervals leaves a few over for the timer to stop. Polling at 64
    // samples, far below 7350, sees each value on the way, so the whole list can be compared.
    const std::vector<float> fall = shown(rig, meter, 14 * 7350);
    EXPECT_EQ(fall, (std::vector<float>{90, 70, 50, 30, 10, -10, -30, -50, -70, -90, -100}));
    EXPECT_FALSE(meter.timer_running()) << "settled";
    in.set_stream(rig.now(), square);
    EXPECT_EQ(shown(rig, meter, 3 * 7350).back(), 90.0f) << "a new stream restarts the timer";
}

TEST(PeakMeter, PositionsByResponse) {
    // The last case is a tenth of the 0.5 that shows 90 above: 20 dB less costs 22.5 of the scale.
    // Under the linear response the reading is the signal times 100, with its sign.
    struct {
        const char* response;
        float signal;
        float want;
    } cases[] = {
        {"0", -0.3f, -100.0f}, // only negative: the floor
        {"1", -0.3f, -30.0f},  // linear shows it below 0
        {"1", 0.25f, 25.0f},
        {"0", 0.05f, 67.5f}, // 20 dB below 5 V
    };
    for (const auto& c : cases) {
        module_rig rig;
        auto& meter = rig.add(new ug_peak_meter);
        rig.connect(rig.stream([v = c.signal](uint32_t) { return v; }), 0, meter, ug_peak_meter::pn_signal_in);
        meter.get_plug(ug_peak_meter::pn_response)->ParseValue(c.response);
        rig.start();
        rig.run(10 * 7350);
        EXPECT_NEAR(meter.display_value(), c.want, 1e-4) << c.response << " " << c.signal;
    }
}

TEST(VoltMeter, SettlesToTheAverageForAnySubBlock) {
    // A sub-block of 2027 shares no factor with 44100, so block ends and update times do not line
    // up and an update falls inside a block.
    struct {
        const char* mode;
        int sub_block;
        bool sine;
        float want;
    } cases[] = {
        {"0", 16, false, 0.25f}, {"0", 128, false, 0.25f}, {"0", 2027, false, 0.25f},
        {"1", 64, true, 0.5f}, // the mean square of a sine of amplitude 1
        {"1", 2027, true, 0.5f},
    };
    for (const auto& c : cases) {
        module_rig rig(c.sub_block);
        auto& meter = rig.add(new ug_volt_meter);
        if (c.sine)
            rig.connect(rig.stream([](uint32_t t) { return static_cast<float>(std::sin(t * 2 * M_PI * 1000 / 44100)); }),
                        0, meter, ug_volt_meter::pn_signal_in);
        else
            rig.constant(0.25f, meter, ug_volt_meter::pn_signal_in);
        meter.get_plug(ug_volt_meter::pn_mode)->ParseValue(c.mode);
        rig.start();
        rig.run(44100);
        // A 1000 Hz sine has whole cycles in half a second, so its mean square is 0.5; a meter
        // that took the root would show 0.707.
        EXPECT_NEAR(meter.display_value(), c.want, 5e-3) << c.mode << " " << c.sub_block;
        EXPECT_NEAR(meter.average(), c.want, 5e-3) << c.mode << " " << c.sub_block;
    }
}

TEST(VoltMeter, UpdatesTwiceASecondUnlessFast) {
    // Five a second gives 44100 / 5 = 8820. Rates below 2, zero and negative ones included, are
    // treated as 2, which also keeps zero out of the division.
    struct {
        const char* rate;
        int want;
    } cases[] = {{"0", 22050}, {"-3", 22050}, {"2", 22050}, {"5", 8820}};
    for (const auto& c : cases) {
        module_rig rig(49); // 8820 and 22050 are multiples of 49
        auto& meter = rig.add(new ug_volt_meter);
        // A rising ramp keeps the averages different, so an update shows up as a changed value; a
        // still input would let the meter sleep.
        rig.connect(rig.stream([](uint32_t t) { return t * 1e-6f; }), 0, meter, ug_volt_meter::pn_signal_in);
        meter.get_plug(ug_volt_meter::pn_update_rate)->ParseValue(c.rate);
        rig.start();
        EXPECT_EQ(meter.update_interval(), c.want) << c.rate;
        std::vector<uint32_t> changes;
        float last = meter.display_value();
        for (int i = 0; i < 2 * 44100 / 49; ++i) {
            rig.run(49);
            if (meter.display_value() != last) changes.push_back(rig.now());
            last = meter.display_value();
        }
        // Two seconds hold about four updates at the slow rate. Three changes give two gaps to
        // compare, and the gaps do not depend on when the first update came.
        ASSERT_GE(changes.size(), 3u) << c.rate;
        for (size_t i = 1; i < changes.size(); ++i)
            EXPECT_EQ(changes[i] - changes[i - 1], static_cast<uint32_t>(c.want)) << c.rate;
    }
}

TEST(VoltMeter, AStillInputSleepsOnceSettledAndAChangeWakesIt) {
    module_rig rig;
    auto& meter = rig.add(new ug_volt_meter);
    auto& in = rig.constant(0.0f, meter, ug_volt_meter::pn_signal_in);
    rig.start();
    rig.run(3 * 22050);
    EXPECT_EQ(meter.display_value(), 0.0f);
    EXPECT_FALSE(meter.timer_running());
    EXPECT_FALSE(rig.engine.IsLinked(&meter));
    in.set_value(rig.now(), 0.5f);
    rig.run(44100);
    EXPECT_NEAR(meter.display_value(), 0.5f, 1e-4);
}

} // namespace

namespace {

TEST(FreqResponseTest, HasItsFourPinsAndStaysInert) {
    module_rig rig;
    auto& m = rig.add(new UFreqResp);
    ASSERT_EQ(m.plug_count(), 4);
    EXPECT_EQ(m.get_plug(UFreqResp::pn_test_points)->datatype, DT_DOUBLE);
    m.get_plug(UFreqResp::pn_test_points)->ParseValue("20");
    EXPECT_EQ(m.test_points(), 20.0);
    auto& osc = rig.capture(m, UFreqResp::pn_osc_freq);
    rig.start();
    rig.run(256);
    EXPECT_FALSE(rig.engine.IsLinked(&m));
    // Comparing whole vectors checks the number of samples as well as the silence.
    EXPECT_EQ(osc.samples, std::vector<float>(256, 0.0f));
}

} // namespace
