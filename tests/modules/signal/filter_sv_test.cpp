// The state-variable filter: damping and coefficient limit from the
// resonance, the four outputs, and the cheaper routines for one output.

#include "filter_fixture.h"

#include "modules/signal/ug_filter_sv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace filter_test;

namespace {

// The limit rises with the resonance, 512 entries per unit: 0 gives 0.78, 256 (resonance 0.5)
// gives 0.78 + 0.2304 + 0.16384 = 1.17424, and 511, expected for a resonance of 1, gives 1.8927.
double limit_entry(int i) {
    return 0.78 + 0.0009 * i + 0.0000025 * i * i;
}
// 440 Hz gives 0.0627 and 14080 Hz gives 2.006, which is above the largest limit expected here,
// 1.8927. Tests that want the limit to act therefore use a pitch of 10 V.
double coefficient(double hz) {
    return 6.2831855 * hz / filter_rate;
}

} // namespace

// Damping is 2 minus twice the resonance, so 0.5 gives 1, and it stops at 0.0016 for a resonance
// of 1 or more; a negative resonance counts as 0.
TEST(SvFilter, DampingAndLimitFromResonance) {
    const struct {
        float resonance;
        double damping, limit, f_at_10_volts;
    } rows[] = {
        {0.0f, 2.0, 0.78, 0.78},
        {-0.2f, 2.0, 0.78, 0.78},
        {0.5f, 1.0, limit_entry(256), limit_entry(256)},
        {1.0f, 0.0016, limit_entry(511), limit_entry(511)},
        {1.5f, 0.0016, limit_entry(511), limit_entry(511)},
    };
    EXPECT_NEAR(limit_entry(256), 1.174, 1e-3);
    EXPECT_NEAR(limit_entry(511), 1.893, 1e-3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.resonance);
        module_rig rig;
        auto& sv = rig.add(new ug_filter_sv);
        feed_inputs(rig, sv, {constant(0), constant(1.0f), constant(r.resonance)});
        rig.run(64);
        EXPECT_NEAR(sv.damping(), r.damping, 1e-6);
        EXPECT_NEAR(sv.limit(), r.limit, 1e-6);
        EXPECT_NEAR(sv.frequency(), std::min(r.f_at_10_volts, coefficient(14080)), 1e-6);
    }
}

TEST(SvFilter, FrequencyCoefficientFromPitch) {
    module_rig rig;
    auto& sv = rig.add(new ug_filter_sv);
    feed_inputs(rig, sv, {constant(0), constant(0.5f), constant(0.5f)});
    rig.run(64);
    // frequency() is the coefficient in use, after the limit; frequency_for() gives it before.
    // Here 0.0627 lies well under the limit of 1.17424, yet the next line still expects 2.006 for
    // 10 V.
    EXPECT_NEAR(sv.frequency(), coefficient(440), 1e-6);
    EXPECT_NEAR(sv.frequency_for(1.0f, true), coefficient(14080), 1e-6); // the table's last point
    EXPECT_EQ(sv.frequency_for(3.0f, true), sv.frequency_for(1.0f, true));
    // One volt below zero is an octave under 13.75 Hz, so the coefficient halves to that of 6.875
    // Hz. 30 V below zero would give about 2e-12, which is where the floor acts.
    EXPECT_NEAR(sv.frequency_for(-0.1f, true), coefficient(6.875), 1e-7);
    EXPECT_NEAR(sv.frequency_for(-3.0f, true), 0.00001, 1e-12); // a static pitch keeps a floor
    EXPECT_LT(sv.frequency_for(-3.0f, false), 0.00001);
}

// The pitch asks for 2.006 throughout and only the resonance changes. The filter must apply the
// new limit to that wanted value, not to the 0.78 it was held at, since the smaller of 0.78 and
// 1.8927 would stay 0.78.
TEST(SvFilter, RaisedLimitLetsTheHeldDownCutoffBackUp) {
    module_rig rig;
    auto& sv = rig.add(new ug_filter_sv);
    rig.connect(rig.constant(0), 0, sv, 0);
    rig.constant(1.0f, sv, ug_filter_sv::pn_pitch);
    auto& res = rig.constant(0.0f, sv, ug_filter_sv::pn_resonance);
    rig.run(64);
    EXPECT_NEAR(sv.frequency(), 0.78, 1e-6);
    res.set_value(rig.now(), 1.0f);
    rig.run(64);
    EXPECT_NEAR(sv.frequency(), limit_entry(511), 1e-6);
}

TEST(SvFilter, OnlyTheWiredOutputIsComputed) {
    // In these rows a cheaper routine needs a single wired output, low pass or high pass. A
    // streaming resonance forces the full routine, and a streaming pitch does so too unless the
    // output is the low pass.
    const struct {
        const char* name;
        std::set<int> wired;
        bool pitch_runs, resonance_runs;
        ug_filter_sv::routine expected;
    } rows[] = {
        {"low pass", {ug_filter_sv::pn_low_pass}, false, false, ug_filter_sv::routine::lowpass_fixed},
        {"low pass, streaming pitch",
         {ug_filter_sv::pn_low_pass},
         true,
         false,
         ug_filter_sv::routine::lowpass_pitch_run},
        {"low pass, streaming resonance",
         {ug_filter_sv::pn_low_pass},
         false,
         true,
         ug_filter_sv::routine::full},
        {"high pass", {ug_filter_sv::pn_hi_pass}, false, false, ug_filter_sv::routine::highpass_fixed},
        {"high pass, streaming pitch", {ug_filter_sv::pn_hi_pass}, true, false, ug_filter_sv::routine::full},
        {"low and high pass",
         {ug_filter_sv::pn_low_pass, ug_filter_sv::pn_hi_pass},
         false,
         false,
         ug_filter_sv::routine::full},
        {"low and band pass",
         {ug_filter_sv::pn_low_pass, ug_filter_sv::pn_band_pass},
         false,
         false,
         ug_filter_sv::routine::full},
        {"band reject", {ug_filter_sv::pn_band_reject}, false, false, ug_filter_sv::routine::full},
    };
    constexpr float untouched = 123.0f;
    const auto pitch = [](uint32_t t) { return 0.5f + 0.1f * std::sin(t * 0.001f); };
    const auto res = [](uint32_t t) { return 0.5f + 0.1f * std::sin(t * 0.002f); };

    // The low-pass every routine should agree on: all four outputs wired.
    const auto reference = [&](bool pitch_runs, bool resonance_runs) {
        // This rig differs from the one under test only in its wiring; with four outputs captured
        // it runs the full routine.
        module_rig rig;
        auto& sv = rig.add(new ug_filter_sv);
        feed_inputs(rig, sv,
                    {streaming(noise()), pitch_runs ? streaming(pitch) : constant(0.5f),
                     resonance_runs ? streaming(res) : constant(0.5f)});
        auto& lp = rig.capture(sv, ug_filter_sv::pn_low_pass);
        for (int o : {ug_filter_sv::pn_hi_pass, ug_filter_sv::pn_band_pass, ug_filter_sv::pn_band_reject})
            rig.capture(sv, o);
        rig.run(2048, 256);
        return lp.samples;
    };

    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        module_rig rig;
        auto& sv = rig.add(new ug_filter_sv);
        feed_inputs(rig, sv,
                    {streaming(noise()), r.pitch_runs ? streaming(pitch) : constant(0.5f),
                     r.resonance_runs ? streaming(res) : constant(0.5f)});
        rig_capture* lp = nullptr;
        for (int o : r.wired) {
            rig_capture& c = rig.capture(sv, o);
            if (o == ug_filter_sv::pn_low_pass) lp = &c;
        }
        // The buffers are filled after start() and before run(), so that nothing but processing
        // can overwrite the marks.
        rig.start();
        for (int o = ug_filter_sv::pn_low_pass; o <= ug_filter_sv::pn_band_reject; ++o)
            if (!r.wired.count(o)) std::fill_n(sv.get_plug(o)->GetSamplePtr(), 64, untouched);
        rig.run(2048, 256);

        EXPECT_EQ(sv.current_routine(), r.expected);
        const bool full = r.expected == ug_filter_sv::routine::full;
        for (int o = ug_filter_sv::pn_low_pass; o <= ug_filter_sv::pn_band_reject; ++o) {
            if (r.wired.count(o)) continue;
            const float* b = sv.get_plug(o)->GetSamplePtr();
            // The full routine writes its unwired outputs as well, so one changed sample shows
            // that it ran, while a cheaper routine must leave the 64 samples alone.
            if (full) {
                EXPECT_NE(b[0], untouched) << "output " << o;
            } else {
                EXPECT_EQ(std::count(b, b + 64, untouched), 64) << "output " << o << " was written";
            }
        }
        if (lp) {
            const auto want = reference(r.pitch_runs, r.resonance_runs);
            for (size_t i = 0; i < want.size(); ++i) ASSERT_FLOAT_EQ(lp->samples[i], want[i]) << i;
        }
    }
}

TEST(SvFilter, OutputsAreLowHighBandAndRejectOfOneRecursion) {
    module_rig rig;
    auto& sv = rig.add(new ug_filter_sv);
    feed_inputs(rig, sv, {streaming(noise()), constant(0.5f), constant(0.75f)});
    auto& lp = rig.capture(sv, ug_filter_sv::pn_low_pass);
    auto& hp = rig.capture(sv, ug_filter_sv::pn_hi_pass);
    auto& bp = rig.capture(sv, ug_filter_sv::pn_band_pass);
    auto& br = rig.capture(sv, ug_filter_sv::pn_band_reject);
    rig.run(4096, 512);
    const double d = sv.damping();
    EXPECT_NEAR(d, 0.5, 1e-6);
    for (uint32_t t = 1; t < 4096; ++t) {
        const double x = noise()(t);
        // Band reject = input - damping x the band-pass state before the step.
        ASSERT_NEAR(br.samples[t], x - d * bp.samples[t - 1], 1e-5) << t;
        ASSERT_NEAR(hp.samples[t], br.samples[t] - lp.samples[t], 1e-5) << t;
    }
}

// At 0.9 the damping is 0.2, so the gain should be 5 and the product 1. The ringing then shrinks
// by about 0.6 % a sample, so 65536 samples hold practically the whole response.
TEST(SvFilter, LowPassGainAtTheCutoffIsOneOverDamping) {
    for (float q : {0.5f, 0.75f, 0.9f}) {
        SCOPED_TRACE(q);
        module_rig rig;
        auto& sv = rig.add(new ug_filter_sv);
        feed_inputs(rig, sv, {streaming(impulse), constant(0.5f), constant(q)});
        auto& lp = rig.capture(sv, ug_filter_sv::pn_low_pass);
        rig.run(1 << 16);
        EXPECT_NEAR(magnitude(lp.samples, 440) * sv.damping(), 1.0, 0.01);
        EXPECT_NEAR(magnitude(lp.samples, 10), 1.0, 1e-3);
    }
}

TEST(SvFilter, RoutinesFollowTheRecursionOnASweepAndAtTheResonanceLimit) {
    // The recursion written out step by step in double, its state stored
    // as floats at the end of each 64-sample run as the routines store it.
    // The routines fold it into fewer dependent steps, so their rounding
    // differs: they must agree to a millionth of the output's peak.
    constexpr int length = 8192, run_length = 64;
    // The frequency is the derivative of the phase, 20 + 40000 s, so it climbs from 20 Hz to about
    // 7450 Hz in 8192 samples.
    const auto chirp = [](uint32_t t) {
        const double s = t / filter_rate;
        return static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * (20.0 * s + 2e4 * s * s)));
    };
    // Runs from -1 V to 11 V, so the sweep covers pitches below the table's first point and beyond
    // its last as well as those between.
    const auto pitch_sweep = [](uint32_t t) { return -0.1f + 1.2f * static_cast<float>(t) / length; };
    const auto res_sweep = [](uint32_t t) { return static_cast<float>(t) / length; };
    const struct {
        const char* name;
        rig_source::generator signal;
        float pitch, resonance; // below 0: streaming the sweep
        int wired;              // one output, or -1 for all four
        ug_filter_sv::routine routine;
    } rows[] = {
        {"low pass, chirp", chirp, 0.5f, 0.5f, ug_filter_sv::pn_low_pass,
         ug_filter_sv::routine::lowpass_fixed},
        {"high pass, chirp", chirp, 0.6f, 0.3f, ug_filter_sv::pn_hi_pass,
         ug_filter_sv::routine::highpass_fixed},
        {"low pass, swept pitch", chirp, -1, 0.7f, ug_filter_sv::pn_low_pass,
         ug_filter_sv::routine::lowpass_pitch_run},
        {"all four, swept pitch and resonance", noise(), -1, -1, -1, ug_filter_sv::routine::full},
        {"low pass at the limit", noise(), 1.0f, 1.0f, ug_filter_sv::pn_low_pass,
         ug_filter_sv::routine::lowpass_fixed},
        {"high pass at the limit", noise(), 1.0f, 1.0f, ug_filter_sv::pn_hi_pass,
         ug_filter_sv::routine::highpass_fixed},
        {"all four at the limit", noise(), 1.0f, 1.0f, -1, ug_filter_sv::routine::full},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        module_rig rig;
        auto& sv = rig.add(new ug_filter_sv);
        feed_inputs(rig, sv,
                    {streaming(r.signal), r.pitch < 0 ? streaming(pitch_sweep) : constant(r.pitch),
                     r.resonance < 0 ? streaming(res_sweep) : constant(r.resonance)});
        // Slots follow the pin order low, high, band, reject, the same as want below; an unwired
        // output stays null and is skipped.
        std::vector<rig_capture*> out(4, nullptr);
        for (int o = ug_filter_sv::pn_low_pass; o <= ug_filter_sv::pn_band_reject; ++o)
            if (r.wired < 0 || r.wired == o)
                out[static_cast<size_t>(o - ug_filter_sv::pn_low_pass)] = &rig.capture(sv, o);
        rig.run(length);
        ASSERT_EQ(sv.current_routine(), r.routine);

        double lp = 0, bp = 0;
        std::vector<std::vector<double>> want(4, std::vector<double>(length));
        for (uint32_t t = 0; t < length; ++t) {
            const float pitch = r.pitch < 0 ? pitch_sweep(t) : r.pitch;
            const auto terms = sv.resonance_for(r.resonance < 0 ? res_sweep(t) : r.resonance);
            // false asks for the coefficient without the floor of a static pitch. For the fixed
            // rows this makes no difference, as their pitches of 0.5 and more lie far above the
            // floor.
            const double f = std::min(sv.frequency_for(pitch, false), terms.limit);
            const double x = r.signal(t);
            // The order matters: lp takes the old bp, hp takes the new lp with the old bp, and bp
            // takes the new hp. Another order is another filter.
            lp = lp + f * bp;
            const double hp = x - terms.damping * bp - lp;
            bp = bp + f * hp;
            want[0][t] = lp;
            want[1][t] = hp;
            want[2][t] = bp;
            want[3][t] = lp + hp;
            // At the resonance limit, damping 0.0016 and coefficient 1.8927 make a disturbance
            // fade by only about 0.15 % a sample, so the rounding of the stored state lasts for
            // several runs and the reference must round at the same samples.
            if ((t + 1) % run_length == 0) {
                lp = static_cast<float>(lp);
                bp = static_cast<float>(bp);
            }
        }
        for (size_t o = 0; o < 4; ++o) {
            if (!out[o]) continue;
            SCOPED_TRACE(o);
            // The peak is taken per output, so a quiet output is held to a tighter error than a
            // loud one. An infinite peak would make the tolerance infinite and let wrong samples
            // pass, hence the check that it is finite.
            double top = 0;
            for (double v : want[o]) top = std::max(top, std::fabs(v));
            ASSERT_TRUE(std::isfinite(top));
            for (size_t t = 0; t < length; ++t)
                ASSERT_NEAR(out[o]->samples[t], want[o][t], 1e-6 * top) << t;
        }
    }
}
