// "Phase Dist Osc" rendered in a small engine. The checks undo the DC
// high-pass (out = v - dc, dc += g x out) to look at the shaped cosine v.

#include "../module_rig_fixture.h"

#include "modules/signal/ug_oscillator_pd.h"
#include "tools/qvhost/audio_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using pd = ug_oscillator_pd;

struct pd_rig {
    module_rig rig;
    pd& o;
    rig_source& pitch;
    rig_source& depth;
    rig_capture& out;

    // Pitch in 1 V/kHz, so that cycles can last whole numbers of samples
    // (callers add a little so that the float pitch does not fall short).
    pd_rig(double hz, float depth_value, int wave1, int wave2 = pd::sh_none, double rate = 44100.0)
        : rig(64, rate), o(rig.add(new pd)),
          pitch(rig.constant(static_cast<float>(hz / 10000), o, pd::pn_pitch)),
          depth(rig.constant(depth_value, o, pd::pn_depth)), out(rig.capture(o, pd::pn_audio_out)) {
        o.get_plug(pd::pn_freq_scale)->ParseValue("1");
        o.get_plug(pd::pn_wave1)->ParseValue(CString::Formatted("%d", wave1));
        o.get_plug(pd::pn_wave2)->ParseValue(CString::Formatted("%d", wave2));
    }

    // Fraction of the cycle at sample n.
    double phase(size_t n) const { return static_cast<uint32_t>(n * o.get_increment()) / 4294967296.0; }

    // The shaped cosine before the high-pass.
    std::vector<double> shaped() const {
        std::vector<double> v;
        double dc = 0;
        for (float s : out.samples) {
            v.push_back(s + dc);
            dc += o.get_dc_coefficient() * s;
        }
        return v;
    }
};

} // namespace

TEST(SignalPhaseDist, NoDepthPlaysThePlainCosine) {
    // Dbl Sine plays two cycles per period.
    const struct {
        int shape;
        double cycles;
    } cases[] = {
        {pd::sh_saw, 1}, {pd::sh_square, 1}, {pd::sh_pulse, 1}, {pd::sh_dbl_sine, 2}, {pd::sh_saw_pulse, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        pd_rig r(441.0, 0.0f, c.shape);
        r.rig.run(400);
        const std::vector<double> v = r.shaped();
        for (size_t n = 0; n < v.size(); ++n)
            ASSERT_NEAR(v[n], 0.5 * std::cos(2 * M_PI * c.cycles * r.phase(n)), 2e-5) << n;
    }
}

TEST(SignalPhaseDist, DepthBendsTheSawAndIsHeldAt97Percent) {
    // 1000 samples a cycle. At 0.97 the saw's first segment (the cosine from
    // 0 to pi) lasts 0.015 of the cycle, the second the rest.
    pd_rig r(44.1001, 0.97f, pd::sh_saw);
    r.rig.run(2000);
    const std::vector<double> v = r.shaped();
    for (size_t n : {0, 7, 14, 15, 300, 700, 999, 1000, 1007}) {
        const double phi = r.phase(n);
        const double y = phi < 0.015 ? 0.5 * phi / 0.015 : 0.5 + 0.5 * (phi - 0.015) / 0.985;
        EXPECT_NEAR(v[n], 0.5 * std::cos(2 * M_PI * y), 1e-4) << n;
    }
    EXPECT_NEAR(v[15], -0.5, 1e-4);
    for (float held : {1.0f, 5.0f}) {
        pd_rig over(44.1001, held, pd::sh_saw);
        over.rig.run(2000);
        EXPECT_EQ(over.out.samples, r.out.samples) << held;
    }
}

TEST(SignalPhaseDist, ResonantShapesPlayAFasterCosineUnderAWindow) {
    const struct {
        float depth;
        double ratio; // cosine cycles per period
    } cases[] = {{0.0f, 1}, {0.5f, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        pd_rig r(441.001, c.depth, pd::sh_reso1);
        r.rig.run(300);
        const std::vector<double> v = r.shaped();
        for (size_t n = 0; n < v.size(); ++n) {
            const double phi = r.phase(n);
            const double window = 1 - phi; // falls from 1 to 0
            const double expected = 0.5 - 0.5 * window + window * 0.5 * std::cos(2 * M_PI * c.ratio * phi);
            ASSERT_NEAR(v[n], expected, 1e-4) << n;
        }
    }
}

TEST(SignalPhaseDist, SecondShapeAlternatesCycleByCycle) {
    auto cycle = [](const std::vector<double>& v, int k) {
        return std::vector<double>(v.begin() + k * 100, v.begin() + k * 100 + 100);
    };
    auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-4) return false;
        return true;
    };
    pd_rig alone(441.001, 0.5f, pd::sh_saw);
    pd_rig pair(441.001, 0.5f, pd::sh_saw, pd::sh_reso1);
    alone.rig.run(400);
    pair.rig.run(400);
    const std::vector<double> a = alone.shaped(), p = pair.shaped();
    EXPECT_TRUE(near(cycle(a, 0), cycle(a, 1))); // None: Wave1 repeats
    EXPECT_TRUE(near(cycle(p, 0), cycle(a, 0)));
    EXPECT_FALSE(near(cycle(p, 1), cycle(p, 0)));
    EXPECT_TRUE(near(cycle(p, 2), cycle(p, 0)));
    EXPECT_TRUE(near(cycle(p, 3), cycle(p, 1)));
}

TEST(SignalPhaseDist, OutOfRangeShapesAreClamped) {
    pd_rig past(441.0, 0.5f, 12, 20), last(441.0, 0.5f, pd::sh_reso3, pd::sh_reso3);
    pd_rig below(441.0, 0.5f, -4, -7), first(441.0, 0.5f, pd::sh_saw, pd::sh_none);
    for (pd_rig* r : {&past, &last, &below, &first}) r->rig.run(300);
    EXPECT_EQ(past.out.samples, last.out.samples);
    EXPECT_EQ(below.out.samples, first.out.samples);
}

TEST(SignalPhaseDist, SilentAboveTheCosineTableBound) {
    // 0.45 of the rate is above 1913190429 (about 0.445); 0.4 is not.
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming);
        pd_rig r(0.45 * 44100.0, 0.3f, pd::sh_square);
        if (streaming) r.pitch.stream = [](uint32_t t) { return (t < 256 ? 0.45f : 0.4f) * 4.41f; };
        r.rig.run(256);
        EXPECT_TRUE(r.o.is_silent());
        for (float s : r.out.samples) ASSERT_EQ(s, 0.0f);
        if (!streaming) r.pitch.set_value(r.rig.now(), 0.4f * 4.41f);
        r.rig.run(256);
        EXPECT_FALSE(r.o.is_silent());
        EXPECT_GT(qvhost::peak_level(r.out.samples), 0.3f);
    }
}

TEST(SignalPhaseDist, HighPassRemovesTheDcOfEachInstancesRate) {
    pd_rig r(441.0, 0.0f, pd::sh_reso1); // mean of v: 0.25
    r.rig.run(20000);
    EXPECT_NEAR(r.o.get_dc_coefficient(), 0.000997, 1e-6);
    auto mean = [&](size_t from) {
        double sum = 0;
        for (size_t n = from; n < from + 100; ++n) sum += r.out.samples[n];
        return sum / 100;
    };
    EXPECT_NEAR(mean(0), 0.25, 0.02);
    EXPECT_NEAR(mean(19900), 0.0, 1e-3);

    pd_rig other(480.0, 0.0f, pd::sh_reso1, pd::sh_none, 48000.0);
    other.rig.run(64);
    EXPECT_NEAR(other.o.get_dc_coefficient(), 2 * std::sin(21.99115 / 48000), 1e-9);
    EXPECT_NEAR(r.o.get_dc_coefficient(), 2 * std::sin(21.99115 / 44100), 1e-9);
}
