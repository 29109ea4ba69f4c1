// The four-pole ladder ("Moog Filter") and the peaking equaliser.

#include "filter_fixture.h"

#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filter_test;

namespace {

// Ladder: Signal, Pitch, Resonance, Output 3, Boost/Cut 5 (not read).
struct ladder_rig {
    module_rig rig;
    ug_filter_biquad& f = rig.add(new ug_filter_biquad);
    rig_capture* out = nullptr;

    ladder_rig(feed signal, float pitch, float resonance, int16_t scale = 0, double rate = filter_rate)
        : rig(64, rate) {
        set_enum(f, ug_filter_biquad::pn_freq_scale, scale);
        feed_inputs(rig, f, {std::move(signal), constant(pitch), constant(resonance)});
        out = &rig.capture(f, ug_filter_biquad::pn_output);
    }
};

// EQ: Signal, Pitch, Resonance, Output 3, Boost/Cut 5.
struct eq_rig {
    module_rig rig;
    ug_filter_eq_parametric& f = rig.add(new ug_filter_eq_parametric);
    rig_capture* out = nullptr;

    eq_rig(feed signal, feed pitch, float resonance, float boost, int16_t scale = 0) {
        set_enum(f, ug_filter_eq_parametric::pn_freq_scale, scale);
        feed_inputs(rig, f, {std::move(signal), std::move(pitch), constant(resonance)});
        rig.constant(boost, f, ug_filter_eq_parametric::pn_boost);
        out = &rig.capture(f, ug_filter_eq_parametric::pn_output);
    }
};

} // namespace

TEST(MoogFilter, CoefficientsFromPitch) {
    const struct {
        float pitch;
        int16_t scale;
        double hz;
    } rows[] = {
        {0.5f, 0, 440},
        {0.0f, 0, 13.75},
        {-0.1f, 0, 6.875},              // below 0 V: computed directly
        {1.0f, 0, 14080},               // 10 V: the tables' last point
        {1.7f, 0, 14080},               // and beyond
        {0.1f, 1, 1000},                // 1 V/kHz
        {3.0f, 1, 0.495 * filter_rate}, // capped
        {-0.2f, 1, 0},                  // a negative frequency is 0 Hz
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pitch << " scale " << r.scale);
        ladder_rig l(constant(0), r.pitch, 0.5f, r.scale);
        l.rig.run(64);
        const double f = 2 * r.hz / filter_rate;
        const double k = 3.6 * f - 1.6 * f * f - 1;
        const double p = (k + 1) * 0.5;
        const auto c = l.f.present();
        EXPECT_NEAR(c.k, k, 2e-5);
        EXPECT_NEAR(c.p, p, 2e-5);
        EXPECT_NEAR(c.scale, std::exp((1 - p) * 1.386249), 1e-4);
        EXPECT_NEAR(l.f.feedback(), 0.5 * c.scale, 1e-6);
    }
    // Where 10 V lies above half the sample rate, the tables' last point is
    // that limit: k = p = 1 and no resonance scaling.
    ladder_rig low_rate(constant(0), 1.0f, 0.5f, 0, 22050.0);
    low_rate.rig.run(64);
    EXPECT_NEAR(low_rate.f.present().k, 1.0, 1e-6);
    EXPECT_NEAR(low_rate.f.present().p, 1.0, 1e-6);
    EXPECT_NEAR(low_rate.f.present().scale, 1.0, 1e-6);
}

TEST(MoogFilter, ResonanceSetsTheFeedbackAndTheRestingLevel) {
    // A small constant (the limiter does not act) rests at c / (1 + r).
    for (float q : {0.0f, 0.3f, 0.7f}) {
        SCOPED_TRACE(q);
        ladder_rig l(constant(0.001f), 0.5f, q);
        l.rig.run(44100, 512);
        const double r = l.f.feedback();
        if (q == 0.0f) {
            EXPECT_EQ(r, 0.0);
        }
        EXPECT_NEAR(l.out->samples.back(), 0.001 / (1 + r), 1e-8);
    }
}

TEST(MoogFilter, FourPoleLowPassWithAResonantPeak) {
    // Impulses small enough for the limiter to stay out of it.
    const auto response = [](float q) {
        ladder_rig l(streaming([](uint32_t t) { return 1e-3f * impulse(t); }), 0.5f, q);
        l.rig.run(1 << 15);
        for (float& v : l.out->samples) v *= 1000.0f;
        return l.out->samples;
    };
    const auto flat = response(0.0f);
    EXPECT_NEAR(magnitude(flat, 5), 1.0, 1e-3);
    // Four poles: about 24 dB per octave well above the cutoff.
    EXPECT_LT(to_db(magnitude(flat, 8 * 440)), -60.0);
    const double fall = to_db(magnitude(flat, 4 * 440)) - to_db(magnitude(flat, 8 * 440));
    EXPECT_NEAR(fall, 24.0, 3.0);

    const auto resonant = response(0.8f);
    double top = 0;
    for (double hz = 200; hz < 1000; hz += 5) top = std::max(top, magnitude(resonant, hz));
    EXPECT_GT(top, 2.0 * magnitude(resonant, 20));
}

TEST(MoogFilter, SoftLimitKeepsTheOutputBounded) {
    // A 50 V square wave at full resonance: y - y^3/6 never exceeds 0.9428,
    // and beyond 2.449 the section output is replaced by 0.
    ladder_rig l(streaming([](uint32_t t) { return (t / 200) % 2 ? 5.0f : -5.0f; }), 0.6f, 1.0f);
    l.rig.run(44100, 512);
    EXPECT_LE(peak(l.out->samples), 0.9429);
    EXPECT_GT(peak(l.out->samples), 0.5);
}

TEST(ParametricEq, ZeroDecibelsPassesTheSignalBitForBit) {
    const struct {
        const char* name;
        feed pitch;
    } rows[] = {
        {"fixed centre", constant(0.5f)},
        {"streaming centre",
         streaming([](uint32_t t) { return 0.3f + 0.4f * static_cast<float>(t % 1000) / 1000; })},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        eq_rig e(streaming(noise()), r.pitch, 0.3f, 0.0f);
        e.rig.run(8192, 1000);
        for (uint32_t t = 0; t < 8192; ++t) ASSERT_EQ(e.out->samples[t], noise()(t)) << t;
    }
}

TEST(ParametricEq, TenDecibelsPerVoltAtTheCentreOneOctavePerVoltOfWidth) {
    const struct {
        float boost;
        double centre_db;
    } rows[] = {{0.1f, 10.0}, {-0.1f, -10.0}, {0.2f, 20.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.boost);
        eq_rig e(streaming(impulse), constant(0.6f), 0.1f, r.boost); // 880 Hz, 1 octave wide
        e.rig.run(1 << 15);
        const auto& h = e.out->samples;
        EXPECT_NEAR(to_db(magnitude(h, 880)), r.centre_db, 0.01);
        // The width is measured between the points of half the centre gain
        // in decibels: an octave around 880 Hz.
        EXPECT_NEAR(to_db(magnitude(h, 880 / std::sqrt(2.0))), r.centre_db / 2, 0.1);
        EXPECT_NEAR(to_db(magnitude(h, 880 * std::sqrt(2.0))), r.centre_db / 2, 0.1);
        EXPECT_NEAR(to_db(magnitude(h, 20)), 0.0, 0.05);
    }
}

TEST(ParametricEq, CentreOutsideTheBandStaysFiniteAndBounded) {
    const struct {
        const char* name;
        float pitch, resonance;
        int16_t scale;
    } rows[] = {
        {"0 Hz", 0.0f, 0.5f, 1},
        {"negative kHz", -0.3f, 0.5f, 1},
        {"half the sample rate", 2.205f, 0.5f, 1},
        {"beyond it", 4.0f, 1.0f, 1},
        {"far above in octaves", 2.0f, 1.0f, 0},
        {"far below in octaves", -2.0f, 0.5f, 0},
        {"negative width", 0.5f, -0.5f, 0},
        {"no width", 0.5f, 0.0f, 0},
        {"huge width at the top", 2.0f, 40.0f, 1},
    };
    for (const auto& r : rows) {
        for (float boost : {0.1f, -0.1f}) {
            SCOPED_TRACE(testing::Message() << r.name << " boost " << boost);
            eq_rig e(streaming(sine(1000, 0.5)), constant(r.pitch), r.resonance, boost, r.scale);
            e.rig.run(2 * 44100, 4096);
            for (float c :
                 {e.f.present().c0, e.f.present().c1, e.f.present().c2, e.f.present().c3, e.f.present().c4})
                EXPECT_TRUE(std::isfinite(c));
            EXPECT_LE(peak(e.out->samples), 0.5 * std::pow(10.0, 0.5) * 1.01); // at most the centre gain
        }
    }
}
