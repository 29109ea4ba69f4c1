// Monostable, peak follower, random and sample-and-hold.

#include "signal_fixture.h"

#include "modules/signal/ug_monostable.h"
#include "modules/signal/ug_peak_det.h"
#include "modules/signal/ug_random.h"
#include "modules/signal/ug_sample_hold.h"
#include "framework/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The high level, 5 V, used for the triggers here and looked for by measure().
constexpr float H = 0.5f;

struct pulse {
    // Stays -1 when no high sample is found.
    int start = -1;
    int length = 0;
    int count = 0; // separate high runs
};

// Compares for exact equality with H. The length covers the first run only, while the count goes
// on, so a second pulse shows without changing the length: 0, H, H, 0, H gives start 1, length 2
// and count 2.
pulse measure(const std::vector<float>& s) {
    pulse p;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != H) continue;
        // Sample 0 has no sample before it, so a run that begins there is counted without looking
        // back.
        if (i == 0 || s[i - 1] != H) {
            ++p.count;
            if (p.start < 0) p.start = static_cast<int>(i);
        }
        if (p.count == 1) ++p.length;
    }
    return p;
}

// The trigger is high for only 10 samples, so lengths of 4410, 44 and 1 show that the plug
// decides, not the width of the trigger. At 44100 samples a second, 0.001 is 0.01 V or 1 ms, which
// is 44.1 samples cut to 44. The longest pulse ends at 4510, inside the 5000 samples run.
TEST(SignalCvModules, MonostablePulseLength) {
    struct row {
        float length_sample;
        int expected;
    };
    // 1 V = 0.1 s; 0 V and below give one sample.
    const row table[] = {{0.1f, 4410}, {0.001f, 44}, {0.0f, 1}, {-0.5f, 1}};
    for (const row& r : table) {
        SCOPED_TRACE(r.length_sample);
        module_rig rig;
        auto& mono = rig.add(new ug_monostable);
        auto& trig = rig.stream([](uint32_t t) { return t >= 100 && t < 110 ? H : 0.0f; });
        rig.connect(trig, 0, mono, ug_monostable::pn_signal_in);
        rig.constant(r.length_sample, mono, ug_monostable::pn_pulse_length);
        auto& out = rig.capture(mono, ug_monostable::pn_signal_out);
        rig.run(5000);
        const pulse p = measure(out.samples);
        EXPECT_EQ(p.start, 100);
        EXPECT_EQ(p.length, r.expected);
        EXPECT_EQ(p.count, 1);
    }
}

TEST(SignalCvModules, MonostableIgnoresEdgesDuringAPulseAndHovering) {
    module_rig rig;
    auto& mono = rig.add(new ug_monostable);
    // Edges at 10 and 200 (inside the 344-sample pulse), then hovering
    // between 1.67 V and 3.33 V after a low, which is no edge.
    auto& trig = rig.stream([](uint32_t t) {
        if ((t >= 10 && t < 20) || (t >= 200 && t < 210)) return H;
        // Swings between 2 V and 3 V after the pulse, samples 10 to 353, has ended, so nothing but
        // the edge rule keeps a new one from starting.
        if (t >= 500 && t < 600) return t % 2 ? 0.3f : 0.2f;
        return 0.0f;
    });
    rig.connect(trig, 0, mono, ug_monostable::pn_signal_in);
    rig.constant(0.0078125f, mono, ug_monostable::pn_pulse_length); // 1/128: 344.53 samples, truncated
    auto& out = rig.capture(mono, ug_monostable::pn_signal_out);
    rig.run(700);
    const pulse p = measure(out.samples);
    EXPECT_EQ(p.start, 10);
    // A restart at 200 would have stretched the pulse to sample 543, a length of 534.
    EXPECT_EQ(p.length, 344);
    EXPECT_EQ(p.count, 1);
}

TEST(SignalCvModules, MonostableRestsThroughALongPulseAndEndsOnTime) {
    module_rig rig;
    auto& mono = rig.add(new ug_monostable);
    auto& trig = rig.constant(0.0f, mono, ug_monostable::pn_signal_in);
    rig.constant(0.1f, mono, ug_monostable::pn_pulse_length);
    auto& out = rig.capture(mono, ug_monostable::pn_signal_out);
    rig.run(200);
    trig.set_value(rig.now(), H); // static rising edge at 200
    // Stops at 2200, well inside the pulse, which covers samples 200 to 4609.
    rig.run(2000);
    // Resting inside the pulse; the scheduled end keeps it in the run list.
    EXPECT_EQ(mono.get_process(), &ug_base::process_sleep);
    rig.run(3000);
    const pulse p = measure(out.samples);
    EXPECT_EQ(p.start, 200);
    EXPECT_EQ(p.length, 4410);
    // The last state announced falls on the first low sample, 4610, so the end comes on time
    // although the module slept.
    EXPECT_EQ(out.states.back().time, 200u + 4410u);
}

// A length of 1e9 means 1e9 seconds, about 4.4e13 samples, while the streams count time in 32
// bits. The end can never be reached here, so the output must still be high after the run.
TEST(SignalCvModules, MonostableHugePulseLengthDoesNotWrap) {
    module_rig rig;
    auto& mono = rig.add(new ug_monostable);
    auto& trig = rig.constant(0.0f, mono, ug_monostable::pn_signal_in);
    rig.constant(1e9f, mono, ug_monostable::pn_pulse_length); // far beyond 2^32 samples
    auto& out = rig.capture(mono, ug_monostable::pn_signal_out);
    rig.run(64);
    trig.set_value(rig.now(), H);
    rig.run(5000);
    EXPECT_EQ(out.samples.back(), H); // still running, not ended by a wrapped end time
}

TEST(SignalCvModules, PeakFollowerTracksMagnitude) {
    module_rig rig(64, 1000.0); // 1 kHz: coefficients are easy to state
    auto& peak = rig.add(new ug_peak_det);
    auto& in = rig.stream([](uint32_t t) { return t < 100 ? -0.5f : 0.0f; });
    rig.connect(in, 0, peak, ug_peak_det::pn_signal_in);
    rig.constant(0.1f, peak, ug_peak_det::pn_attack); // 1 V: 1 ms attack
    rig.constant(0.2f, peak, ug_peak_det::pn_decay);  // 2 V: 2 ms decay
    auto& out = rig.capture(peak, ug_peak_det::pn_signal_out);
    rig.run(200);
    // At 1 kHz an attack of 1 ms is one sample, so a is e^-1, about 0.368, and the first output is
    // 0.5 * 0.632 = 0.316.
    const float a = std::exp(-100.0f / (0.1f * 1000.0f));
    // A decay of 2 ms is two samples, so d is e^-0.5, about 0.607, and the first sample after the
    // input drops is 0.303.
    const float d = std::exp(-100.0f / (0.2f * 1000.0f));
    EXPECT_NEAR(out.samples[0], 0.5f * (1 - a), 1e-6f); // magnitude of a negative input
    // After 100 samples the gap left is 0.5 * e^-100, far below the tolerance.
    EXPECT_NEAR(out.samples[99], 0.5f, 1e-6f);
    EXPECT_NEAR(out.samples[100], 0.5f * d, 1e-6f);
    EXPECT_EQ(out.states.front().state, ST_RUN);

    // Rates at or below 0.01 V are 0.01 V.
    const double sr = 44100;
    EXPECT_EQ(ug_peak_det::coefficient(0.0f, sr), ug_peak_det::coefficient(0.001f, sr));
    EXPECT_EQ(ug_peak_det::coefficient(-1.0f, sr), ug_peak_det::coefficient(0.001f, sr));
    // Not a number counts as the lowest rate too, so it cannot spread into the output through the
    // coefficient.
    EXPECT_EQ(ug_peak_det::coefficient(NAN, sr), ug_peak_det::coefficient(0.001f, sr));
    // Above the floor, a higher rate gives a larger coefficient and so a slower follower.
    EXPECT_LT(ug_peak_det::coefficient(0.001f, sr), ug_peak_det::coefficient(0.002f, sr));
}

TEST(SignalCvModules, PeakFollowerStreamingRatesMatchStaticOnes) {
    module_rig rig;
    auto& fixed = rig.add(new ug_peak_det);
    auto& moving = rig.add(new ug_peak_det);
    auto& in = rig.stream([](uint32_t t) { return std::sin(static_cast<float>(t) * 0.05f); });
    // The value never changes but arrives as a stream, so both followers work with 3 V and differ
    // only in how they receive it.
    auto& rate = rig.stream([](uint32_t) { return 0.3f; });
    rig.connect(in, 0, fixed, ug_peak_det::pn_signal_in);
    rig.connect(in, 0, moving, ug_peak_det::pn_signal_in);
    rig.constant(0.3f, fixed, ug_peak_det::pn_attack);
    rig.constant(0.3f, fixed, ug_peak_det::pn_decay);
    rig.connect(rate, 0, moving, ug_peak_det::pn_attack);
    rig.connect(rate, 0, moving, ug_peak_det::pn_decay);
    auto& f = rig.capture(fixed, ug_peak_det::pn_signal_out);
    auto& m = rig.capture(moving, ug_peak_det::pn_signal_out);
    rig.run(300);
    // Steps of 37 fall on different phases of the sine, whose period is about 126 samples.
    for (size_t i = 0; i < 300; i += 37) EXPECT_FLOAT_EQ(f.samples[i], m.samples[i]) << i;
}

TEST(SignalCvModules, RandomDrawsOnTrueTriggersOnly) {
    signal_rig rig;
    auto& rnd = rig.add(new ug_random);
    auto& trig = rig.add(new value_source(DT_BOOL));
    rig.connect(trig, 0, rnd, ug_random::pn_trigger_in);
    auto& out = rig.capture(rnd, ug_random::pn_output);
    rig.run(100);
    EXPECT_EQ(out.samples.back(), 0.0f); // false from the start: nothing drawn

    trig.set(rig.now(), 1);
    rig.run(100);
    const float first = out.samples.back();
    // Index 100 is the very sample at which the trigger became true.
    EXPECT_EQ(out.samples[100], first); // an immediate step
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    const float k = first / ug_random::scale;
    EXPECT_NEAR(k, std::round(k), 1e-3f); // a draw of the 15-bit generator

    trig.set(rig.now(), 0);
    rig.run(200);
    // Going back to false at 200 draws nothing and keeps the number held.
    EXPECT_EQ(out.samples.back(), first);
    EXPECT_FALSE(rig.engine.IsLinked(&rnd));

    // Each true value draws the generator's next number.
    qv::srand15(1);
    // Reads the next two numbers ahead; the same seed set again afterwards makes the module draw
    // these two. This holds only as long as nothing else uses the generator in between.
    const int d1 = qv::rand15();
    const int d2 = qv::rand15();
    qv::srand15(1);
    trig.set(rig.now(), 1);
    rig.run(10);
    EXPECT_EQ(out.samples.back(), static_cast<float>(d1) * ug_random::scale);
    // True follows true with no false between them, and it still draws: the arriving value counts,
    // not an edge.
    trig.set(rig.now(), 1);
    rig.run(10);
    EXPECT_EQ(out.samples.back(), static_cast<float>(d2) * ug_random::scale);
}

TEST(SignalCvModules, SampleAndHoldTakesRisingCrossingsOfZero) {
    module_rig rig;
    auto& sh = rig.add(new ug_sample_hold);
    // The ramp lets each held value tell when it was taken: 0.010 comes from sample 10 and 0.030
    // from sample 30.
    auto& audio = rig.stream([](uint32_t t) { return static_cast<float>(t) * 0.001f; });
    // Hold: above 0 at 0 (takes at once), exactly 0 from 5 (low: re-arms),
    // above 0 at 10, back to -0.1 at 20, above 0 at 30.
    auto& hold = rig.stream([](uint32_t t) {
        if (t < 5) return 0.2f;
        if (t < 10) return 0.0f;
        if (t < 20) return 0.2f;
        if (t < 30) return -0.1f;
        return 0.3f;
    });
    rig.connect(audio, 0, sh, ug_sample_hold::pn_audio);
    rig.connect(hold, 0, sh, ug_sample_hold::pn_hold);
    auto& out = rig.capture(sh, ug_sample_hold::pn_output);
    rig.run(40);
    EXPECT_FLOAT_EQ(out.samples[0], 0.0f);
    // Hold fell to exactly 0 at 5, and that takes nothing.
    EXPECT_FLOAT_EQ(out.samples[9], 0.0f);
    EXPECT_FLOAT_EQ(out.samples[10], 0.010f);
    EXPECT_FLOAT_EQ(out.samples[29], 0.010f);
    EXPECT_FLOAT_EQ(out.samples[30], 0.030f);
    EXPECT_FLOAT_EQ(out.samples[39], 0.030f);
    EXPECT_EQ(out.last_state(), ST_RUN); // follows the state of Hold

    // Hold keeps the 0.3 it already had, so this brings no new crossing.
    hold.set_value(rig.now(), 0.3f); // both still: the output rests
    audio.set_value(rig.now(), 0.7f);
    rig.run(200);
    EXPECT_EQ(out.states.back().state, ST_STATIC);
    EXPECT_FALSE(rig.engine.IsLinked(&sh));
}

} // namespace
