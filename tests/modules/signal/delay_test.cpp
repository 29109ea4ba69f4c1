// "Delay" and "Delay2": the lag chosen by the modulation, the ring's size
// and its limits, feedback, interpolation, a changed delay time, and going
// to sleep once the line has played out.

#include "modules/signal/ug_delay.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Index of the first sample at or after from that differs from 0; -1 when none.
long first_sound(const std::vector<float>& v, size_t from = 0) {
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f) return static_cast<long>(i);
    return -1;
}

// A delay in a module rig: an impulse at `at` into Signal In, constant
// Modulation and Feedback, Signal Out captured.
struct impulse_rig {
    module_rig rig;
    ug_delay* delay;
    rig_capture* out;

    impulse_rig(ug_delay* d, float modulation, const char* seconds, float feedback = 0.0f, uint32_t at = 10,
                bool interpolate = false) {
        delay = &rig.add(d);
        delay->get_plug(ug_delay::pn_delay_time)->ParseValue(seconds);
        delay->get_plug(ug_delay::pn_interpolate)->ParseValue(interpolate ? "1" : "0");
        rig.connect(rig.stream([at](uint32_t t) { return t == at ? 1.0f : 0.0f; }), 0, *delay,
                    ug_delay::pn_signal_in);
        rig.constant(modulation, *delay, ug_delay::pn_modulation);
        rig.constant(feedback, *delay, ug_delay::pn_feedback);
        out = &rig.capture(*delay, ug_delay::pn_signal_out);
    }
};

TEST(SignalDelay, ModulationChoosesTheLagWithinTheRing) {
    const struct {
        const char* name;
        bool second; // Delay2
        float modulation;
        int size;
        long lag;
    } cases[] = {
        // 0.25 s at 44100 Hz: a ring of 11025 samples.
        {"Delay +5 V: the full length less one", false, 0.5f, 11025, 11024},
        {"Delay 0 V: half the length", false, 0.0f, 11025, 11025 - 5512},
        {"Delay -5 V: no delay", false, -0.5f, 11025, 0},
        {"Delay beyond -5 V still no delay", false, -0.9f, 11025, 0},
        {"Delay2 10 V: the full length less one", true, 1.0f, 11025, 11024},
        {"Delay2 0 V: no delay", true, 0.0f, 11025, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        impulse_rig r(c.second ? new ug_delay2 : new ug_delay, c.modulation, "0.25");
        r.rig.run(11100, 512);
        EXPECT_EQ(r.delay->ring_size(), c.size);
        EXPECT_EQ(first_sound(r.out->samples), 10 + c.lag);
        EXPECT_EQ(r.out->samples[static_cast<size_t>(10 + c.lag)], 1.0f);
        EXPECT_EQ(first_sound(r.out->samples, static_cast<size_t>(11 + c.lag)), -1); // no feedback
    }
}

TEST(SignalDelay, RingSizeIsClampedToTenSecondsAndAtLeastOneSample) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float seconds;
        int size;
    } cases[] = {
        {0.25f, 11025}, {1.0f, 44100}, {10.0f, 441000}, {12.0f, 441000}, {inf, 441000},
        {0.0f, 1},      {-3.0f, 1},    {nan, 1},        {-inf, 1},       {1e-6f, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ug_delay::ring_size_for(c.seconds, 44100.0), c.size) << c.seconds;
}

TEST(SignalDelay, FullFeedbackKeepsTheContentCirculating) {
    // 100 samples at +5 V: a lag of 99, so the loop through the feedback is 100.
    impulse_rig r(new ug_delay, 0.5f, "0.002268", 1.0f);
    r.rig.run(1000, 64);
    ASSERT_EQ(r.delay->ring_size(), 100);
    for (long k = 0; k < 9; ++k) EXPECT_EQ(r.out->samples[static_cast<size_t>(109 + 100 * k)], 1.0f) << k;
    // Nothing in between, and nothing lost.
    int sounding = 0;
    for (float v : r.out->samples) sounding += v != 0.0f;
    EXPECT_EQ(sounding, 9);
}

TEST(SignalDelay, InterpolationReadsBetweenTwoSamples) {
    // Ring of 100; modulation -0.005 reads at 50.5: lag 50 with half of the
    // next-younger sample.
    for (bool streaming_mod : {false, true}) {
        SCOPED_TRACE(streaming_mod ? "streaming modulation" : "static modulation");
        module_rig rig;
        auto& d = rig.add(new ug_delay);
        d.get_plug(ug_delay::pn_delay_time)->ParseValue("0.002268");
        d.get_plug(ug_delay::pn_interpolate)->ParseValue("1");
        rig.connect(rig.stream([](uint32_t t) { return 0.001f * static_cast<float>(t); }), 0, d,
                    ug_delay::pn_signal_in);
        if (streaming_mod)
            rig.connect(rig.stream([](uint32_t) { return -0.005f; }), 0, d, ug_delay::pn_modulation);
        else
            rig.constant(-0.005f, d, ug_delay::pn_modulation);
        rig.constant(0.0f, d, ug_delay::pn_feedback);
        auto& out = rig.capture(d, ug_delay::pn_signal_out);
        rig.run(256, 64);
        EXPECT_EQ(d.read_offset(), 50);
        EXPECT_NEAR(d.fraction(), 0.5f, 1e-3f);
        for (uint32_t t = 100; t < 256; t += 31)
            EXPECT_NEAR(out.samples[t], 0.001f * (t - 49.5f), 1e-5f) << t;
    }
}

TEST(SignalDelay, WithoutInterpolationAFractionalPointReadsTheWholeSample) {
    module_rig rig;
    auto& d = rig.add(new ug_delay2);
    d.get_plug(ug_delay::pn_delay_time)->ParseValue("0.002268");
    rig.connect(rig.stream([](uint32_t t) { return 0.001f * static_cast<float>(t); }), 0, d,
                ug_delay::pn_signal_in);
    rig.connect(rig.stream([](uint32_t t) { return t < 128 ? 0.505f : 0.305f; }), 0, d,
                ug_delay::pn_modulation);
    rig.constant(0.0f, d, ug_delay::pn_feedback);
    auto& out = rig.capture(d, ug_delay::pn_signal_out);
    rig.run(256, 64);
    // Delay2: p = (1 - m) x 100: 49.5 then 69.5, truncated.
    EXPECT_NEAR(out.samples[120], 0.001f * (120 - 51), 1e-6f);
    EXPECT_NEAR(out.samples[200], 0.001f * (200 - 31), 1e-6f);
}

// In a real container, with the values loaded the way a document loads them.
struct SignalDelayInContainer : ::testing::Test {
    container_rig rig{64};
    ug_delay* delay = rig.add<ug_delay>();
    rig_source* source = rig.add<rig_source>();
    rig_capture* out = rig.add<rig_capture>();

    void SetUp() override {
        connect_plugs(source->get_plug(0), delay->get_plug(ug_delay::pn_signal_in));
        connect_plugs(delay->get_plug(ug_delay::pn_signal_out), out->get_plug(0));
        set(ug_delay::pn_modulation, "5");
        set(ug_delay::pn_feedback, "0");
        set(ug_delay::pn_interpolate, "0");
    }
    void set(int plug, const char* text) { delay->get_plug(plug)->SetValueText(text); }
};

TEST_F(SignalDelayInContainer, AChangedDelayTimeEmptiesTheLineAtOnce) {
    set(ug_delay::pn_delay_time, "0.01001"); // 441 samples, lag 440
    source->stream = [](uint32_t t) { return t < 1000 ? 0.5f : 0.0f; };
    rig.build();
    rig.run(1024);
    ASSERT_EQ(delay->ring_size(), 441);
    EXPECT_EQ(out->samples[1000], 0.5f); // still sounding the old input

    // A longer time, beyond the limit: the line is empty and 10 s long.
    set(ug_delay::pn_delay_time, "12");
    rig.run(1024);
    EXPECT_EQ(delay->ring_size(), 441000);
    EXPECT_EQ(first_sound(out->samples, 1024), -1);

    // And back: a fresh, short line that delays again.
    set(ug_delay::pn_delay_time, "0.001"); // 44 samples
    source->set_stream(rig.engine.now(), [](uint32_t) { return 0.25f; });
    const size_t at = out->samples.size();
    rig.run(512);
    EXPECT_EQ(delay->ring_size(), 44);
    const long sound = first_sound(out->samples, at);
    ASSERT_GT(sound, 0);
    EXPECT_NEAR(static_cast<double>(sound - static_cast<long>(at)), 43.0, 2.0);
}

TEST_F(SignalDelayInContainer, PlaysOutItsTailThenAnnouncesStaticAndSleeps) {
    set(ug_delay::pn_delay_time, "0.002268"); // ring of 100
    set(ug_delay::pn_feedback, "2.5");        // a quarter of the output back in
    source->stream = [](uint32_t t) { return t < 64 ? 0.5f : 0.0f; };
    rig.build();
    rig.run(128);
    source->set_value(rig.engine.now(), 0.0f); // the input rests at 0 V
    rig.run(64 * 200);
    ASSERT_EQ(out->last_state(), ST_STATIC);
    EXPECT_FALSE(rig.engine.IsLinked(delay));
    // It went quiet only after its output had been exactly 0 for a ring.
    const long last_sound = [&] {
        for (size_t i = out->samples.size(); i-- > 0;)
            if (out->samples[i] != 0.0f) return static_cast<long>(i);
        return -1L;
    }();
    ASSERT_GT(last_sound, 1000); // the tail falls by 4 every 100 samples until it is exactly 0
    const uint32_t static_at = out->states.back().time;
    EXPECT_GE(static_cast<long>(static_at), last_sound + 100);
    EXPECT_LE(static_cast<long>(static_at), last_sound + 100 + 2 * 64);

    // The next sound wakes it and it announces a stream again.
    source->set_value(rig.engine.now(), 0.3f);
    rig.run(1024);
    EXPECT_TRUE(rig.engine.IsLinked(delay));
    EXPECT_EQ(out->last_state(), ST_RUN);
}

TEST_F(SignalDelayInContainer, AStaticNonZeroInputKeepsItRunning) {
    set(ug_delay::pn_delay_time, "0.001");
    source->value = 0.2f;
    rig.build();
    rig.run(64 * 100);
    EXPECT_TRUE(rig.engine.IsLinked(delay));
    EXPECT_EQ(out->last_state(), ST_RUN);
    EXPECT_EQ(out->samples.back(), 0.2f);
}

} // namespace
