// One-pole low- and high-pass, and the second-order all-pass.

#include "filter_fixture.h"

#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filter_test;

namespace {

double one_pole(double hz) {
    return std::exp(-6.2831855 * hz / filter_rate);
}

} // namespace

TEST(OnePoleFilter, StepRisesAsOneMinusAToTheN) {
    module_rig rig;
    auto& lp = rig.add(new ug_filter_1pole);
    auto& hp = rig.add(new ug_filter_1pole_hp);
    auto& step = rig.stream([](uint32_t t) { return t >= 100 ? 1.0f : 0.0f; });
    rig.connect(step, 0, lp, ug_filter_1pole::pn_signal);
    rig.connect(step, 0, hp, ug_filter_1pole_hp::pn_signal);
    rig.constant(0.5f, lp, ug_filter_1pole::pn_pitch);
    rig.constant(0.5f, hp, ug_filter_1pole_hp::pn_pitch);
    auto& lo = rig.capture(lp, ug_filter_1pole::pn_output);
    auto& hi = rig.capture(hp, ug_filter_1pole_hp::pn_output);
    rig.run(400);

    const double a = one_pole(440);
    EXPECT_NEAR(a, 0.93924, 1e-5);
    EXPECT_NEAR(lp.coefficient(), a, 1e-6);
    for (int n = 1; n <= 300; n += 37) {
        const size_t i = 100 + static_cast<size_t>(n) - 1;
        EXPECT_NEAR(lo.samples[i], 1.0 - std::pow(a, n), 2e-5) << n;
        EXPECT_NEAR(hi.samples[i], std::pow(a, n), 2e-5) << n;
    }
    EXPECT_EQ(lo.samples[99], 0.0f);
}

TEST(OnePoleFilter, CoefficientFromPitchAndFreqScale) {
    const struct {
        float pitch; // 1.0 = 10 V
        int16_t scale;
        double hz;
    } rows[] = {
        {0.5f, 0, 440},                 // 5 V
        {0.0f, 0, 13.75},               // 0 V: the table's first point
        {-0.1f, 0, 6.875},              // below 0 V: computed directly
        {1.0f, 0, 14080},               // 10 V: the table's last point
        {1.5f, 0, 14080},               // beyond reads the last point too
        {0.1f, 1, 1000},                // 1 V/kHz
        {3.0f, 1, 0.495 * filter_rate}, // capped at 0.495 fs
        {-0.1f, 1, 0},                  // a negative frequency is 0 Hz
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pitch << " scale " << r.scale);
        module_rig rig;
        auto& lp = rig.add(new ug_filter_1pole);
        set_enum(lp, ug_filter_1pole::pn_freq_scale, r.scale);
        rig.constant(0.0f, lp, ug_filter_1pole::pn_signal);
        rig.constant(r.pitch, lp, ug_filter_1pole::pn_pitch);
        rig.run(64);
        EXPECT_NEAR(lp.coefficient(), one_pole(r.hz), 2e-6);
        EXPECT_LE(lp.coefficient(), 1.0f);
    }
}

TEST(OnePoleFilter, StreamingPitchSetsTheCoefficientPerSample) {
    // The same sweep through the per-sample routine and through a fixed
    // coefficient at each step's pitch agree.
    module_rig rig;
    auto& lp = rig.add(new ug_filter_1pole);
    auto& in = rig.stream(noise());
    rig.connect(in, 0, lp, ug_filter_1pole::pn_signal);
    auto& pitch = rig.stream([](uint32_t t) { return 0.3f + 0.0005f * static_cast<float>(t % 512); });
    rig.connect(pitch, 0, lp, ug_filter_1pole::pn_pitch);
    auto& out = rig.capture(lp, ug_filter_1pole::pn_output);
    rig.run(1024);
    float y = 0;
    for (uint32_t t = 0; t < 1024; ++t) {
        const float x = noise()(t);
        y = x + lp.coefficient_for(0.3f + 0.0005f * static_cast<float>(t % 512)) * (y - x);
        ASSERT_NEAR(out.samples[t], y, 1e-6) << t;
    }
}

TEST(AllPassFilter, MagnitudeIsOneAtEveryFrequency) {
    const struct {
        float pitch, resonance;
        int16_t scale;
    } rows[] = {
        {0.5f, 0.5f, 0},   // 440 Hz, d = 1.25
        {0.2f, 0.0f, 0},   // narrowest: d = 0.5
        {0.8f, 3.0f, 0},   // widest: d = 4
        {-0.02f, 0.5f, 0}, // below 0 V: computed directly (12 Hz)
        {1.5f, 0.5f, 0},   // g capped at 0.5
        {0.2f, 0.5f, 1},   // 2 kHz
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pitch << " " << r.resonance << " scale " << r.scale);
        module_rig rig;
        auto& ap = rig.add(new ug_filter_allpass);
        set_enum(ap, ug_filter_allpass::pn_freq_scale, r.scale);
        auto& in = rig.stream(impulse);
        rig.connect(in, 0, ap, ug_filter_allpass::pn_signal);
        rig.constant(r.pitch, ap, ug_filter_allpass::pn_pitch);
        rig.constant(r.resonance, ap, ug_filter_allpass::pn_resonance);
        auto& out = rig.capture(ap, ug_filter_allpass::pn_output);
        rig.run(1 << 15);
        for (double hz = 10; hz < filter_rate / 2; hz *= 1.37)
            EXPECT_NEAR(magnitude(out.samples, hz), 1.0, 1e-3) << hz;
    }
}

TEST(AllPassFilter, WidthFromResonanceAndCentreFromPitch) {
    module_rig rig;
    auto& ap = rig.add(new ug_filter_allpass);
    rig.constant(0.0f, ap, ug_filter_allpass::pn_signal);
    rig.constant(0.5f, ap, ug_filter_allpass::pn_pitch);
    rig.constant(0.5f, ap, ug_filter_allpass::pn_resonance);
    rig.run(64);
    const double g = 440 / filter_rate;
    // Table and direct forms of one formula: d from the pole radius.
    const struct {
        float q;
        double d;
    } widths[] = {{-0.3f, 0.5}, {0.0f, 0.5}, {0.5f, 1.25}, {2.0f, 3.5}, {2.34f, 4.0}, {10.0f, 4.0}};
    for (const auto& w : widths) {
        const auto k = ap.coefficients_for(0.5f, w.q);
        EXPECT_NEAR(k.c2, std::exp(-6.2831855 * w.d * g), 2e-5) << w.q;
        EXPECT_NEAR(k.c1, 2 * std::exp(-3.1415927 * w.d * g) * std::cos(6.2831855 * g), 2e-5) << w.q;
    }
    EXPECT_EQ(ap.present().c2, ap.coefficients_for(0.5f, 0.5f).c2);
}

TEST(AllPassFilter, ZeroHertzPassesTheInputUnchanged) {
    // 0 V in 1 V/kHz: poles and zeros on the unit circle (c1 = 2, c2 = 1);
    // the output stays the input however long it runs.
    module_rig rig;
    auto& ap = rig.add(new ug_filter_allpass);
    set_enum(ap, ug_filter_allpass::pn_freq_scale, 1);
    auto& in = rig.stream([](uint32_t t) { return 0.4f + 0.1f * std::sin(t * 0.01f); });
    rig.connect(in, 0, ap, ug_filter_allpass::pn_signal);
    rig.constant(0.0f, ap, ug_filter_allpass::pn_pitch);
    rig.constant(0.5f, ap, ug_filter_allpass::pn_resonance);
    auto& out = rig.capture(ap, ug_filter_allpass::pn_output);
    rig.run(3 * 44100, 4096);
    const auto k = ap.coefficients_for(0.0f, 0.5f);
    EXPECT_EQ(k.c1, 2.0f);
    EXPECT_EQ(k.c2, 1.0f);
    for (uint32_t t = 0; t < out.samples.size(); t += 997)
        ASSERT_EQ(out.samples[t], 0.4f + 0.1f * std::sin(t * 0.01f));
}

TEST(AllPassFilter, WakingFromRestStartsWithoutAJump) {
    // Settled on a constant, then the input steps: the output follows the
    // step as a recursion resting at that constant would.
    module_rig rig;
    auto& ap = rig.add(new ug_filter_allpass);
    auto& in = rig.constant(0.5f);
    rig.connect(in, 0, ap, ug_filter_allpass::pn_signal);
    rig.constant(0.5f, ap, ug_filter_allpass::pn_pitch);
    rig.constant(0.5f, ap, ug_filter_allpass::pn_resonance);
    auto& out = rig.capture(ap, ug_filter_allpass::pn_output);
    rig.run(3 * 44100, 512);
    ASSERT_TRUE(ap.is_settled());
    in.set_value(rig.now(), 0.25f);
    const size_t from = out.samples.size();
    rig.run(256);

    const auto k = ap.present();
    double s1 = 0.5 / (1.0 - k.c1 + k.c2), s2 = s1;
    for (size_t i = from; i < out.samples.size(); ++i) {
        const double w = 0.25 + k.c1 * s1 - k.c2 * s2;
        const double y = s2 + k.c2 * w - k.c1 * s1;
        s2 = s1;
        s1 = w;
        ASSERT_NEAR(out.samples[i], y, 1e-4) << i - from;
    }
    EXPECT_NEAR(out.samples[from], 0.5 - 0.25 * k.c2, 1e-4); // the old level plus h[0] x the step
}
