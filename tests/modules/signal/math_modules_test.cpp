// One-in one-out and two-input math modules: kernels, stream states and
// rest.

#include "signal_fixture.h"

#include "modules/signal/ug_generic_1_1.h"
#include "modules/signal/ug_math_base.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Lets the test compare exact bit patterns; as floats, -0 and +0 are equal and could not be told
// apart.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST(SignalMathModules, DenormalDetectorAndCleanerByBitPattern) {
    // Inputs and cleaned outputs are kept as bit patterns, because denormals and the sign of zero
    // are what this test is about. A denormal has an all-zero exponent field and a nonzero
    // mantissa, so 0x007FFFFF is one and 0x00800000 is not.
    struct row {
        uint32_t in;
        float detected;
        uint32_t cleaned;
    };
    const row table[] = {
        {0x00000000u, 0.0f, 0x00000000u},                                   // +0
        {0x80000000u, 0.0f, 0x00000000u},                                   // -0 leaves as +0
        {0x00000001u, 5.0f, 0x00000000u},                                   // smallest denormal
        {0x007FFFFFu, 5.0f, 0x00000000u},                                   // largest denormal
        {0x80000001u, 5.0f, 0x00000000u},                                   // negative denormals
        {0x807FFFFFu, 5.0f, 0x00000000u}, {0x00800000u, 0.0f, 0x00800000u}, // smallest normal passes
        {0x80800000u, 0.0f, 0x80800000u}, {0x3F800000u, 0.0f, 0x3F800000u}, // 1.0
        {0xC2C80000u, 0.0f, 0xC2C80000u},                                   // -100
    };
    constexpr int n = sizeof table / sizeof table[0];
    module_rig rig;
    auto& detect = rig.add(new ug_denormal_detect);
    auto& clean = rig.add(new ug_denormal_stop);
    // The pattern is reinterpreted, not converted, so the module receives exactly the listed bits.
    // The modulo keeps the index inside the table however many samples are requested.
    auto& src = rig.stream([&](uint32_t t) { return std::bit_cast<float>(table[t % n].in); });
    rig.connect(src, 0, detect, ug_denormal_detect::pn_signal_in);
    rig.connect(src, 0, clean, ug_denormal_stop::pn_signal_in);
    auto& d = rig.capture(detect, ug_denormal_detect::pn_signal_out);
    auto& c = rig.capture(clean, ug_denormal_stop::pn_signal_out);
    // One pass over the table, so sample i belongs to row i.
    rig.run(n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << table[i].in);
        EXPECT_EQ(d.samples[i], table[i].detected);
        // A plain float comparison would also accept -0 here, while the cleaner is expected to
        // turn it into +0.
        EXPECT_EQ(bits(c.samples[i]), table[i].cleaned);
    }
}

TEST(SignalMathModules, CeilAndFloorToVoltSteps) {
    struct row {
        // The step is 0.1, which is 1 V. For -0.15 both columns hold -0.1: floor drops the
        // fraction toward zero, and ceil rounds up.
        float in, floor, ceil;
    };
    // Floor rounds toward zero; exact steps of either sign stay.
    const row table[] = {
        {-0.15f, -0.1f, -0.1f}, {0.15f, 0.1f, 0.2f},   {0.2f, 0.2f, 0.2f}, {-0.2f, -0.2f, -0.2f},
        {0.7f, 0.7f, 0.7f},     {-0.7f, -0.7f, -0.7f}, {0.0f, 0.0f, 0.0f}, {0.34f, 0.3f, 0.4f},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.in);
        module_rig rig;
        auto& fl = rig.add(new ug_math_floor);
        auto& ce = rig.add(new ug_math_ceil);
        auto& src = rig.constant(r.in);
        rig.connect(src, 0, fl, ug_math_floor::pn_signal_in);
        rig.connect(src, 0, ce, ug_math_ceil::pn_signal_in);
        auto& f = rig.capture(fl, ug_math_floor::pn_signal_out);
        auto& c = rig.capture(ce, ug_math_ceil::pn_signal_out);
        rig.run(8);
        // Steps such as 0.7 have no exact single precision value, so a few units in the last place
        // are allowed.
        EXPECT_FLOAT_EQ(f.samples.back(), r.floor);
        EXPECT_FLOAT_EQ(c.samples.back(), r.ceil);
    }
}

TEST(SignalMathModules, OneInOneOutFollowsItsInputAndRests) {
    module_rig rig;
    auto& inv = rig.add(new ug_inverter);
    auto& rect = rig.add(new ug_rectifier);
    // The input alternates between 0.5 and -0.25, so neighbouring samples show both signs.
    auto& src = rig.stream([](uint32_t t) { return t % 2 ? -0.25f : 0.5f; });
    rig.connect(src, 0, inv, ug_inverter::pn_signal_in);
    rig.connect(src, 0, rect, ug_rectifier::pn_signal_in);
    auto& i = rig.capture(inv, ug_inverter::pn_signal_out);
    auto& r = rig.capture(rect, ug_rectifier::pn_signal_out);
    rig.run(64);
    EXPECT_EQ(i.samples[0], -0.5f);
    EXPECT_EQ(i.samples[1], 0.25f);
    EXPECT_EQ(r.samples[1], 0.25f);
    EXPECT_EQ(i.last_state(), ST_RUN);

    // From here on the source is a constant, and both modules should first report a static output
    // and then drop out of processing.
    src.set_value(rig.now(), -0.3f);
    rig.run(64); // one sub-block of the constant
    EXPECT_EQ(r.states.back().state, ST_STATIC);
    EXPECT_EQ(r.samples.back(), 0.3f);
    // Another 64 samples are needed: the modules still work through the first block of the
    // constant before they rest.
    rig.run(64);
    EXPECT_FALSE(rig.engine.IsLinked(&inv));
    EXPECT_FALSE(rig.engine.IsLinked(&rect));
}

// Each kernel path of a two-input module: both streaming, one resting, both
// resting (the held value, also in one-sample host blocks).
struct two_input_case {
    const char* name;
    // A factory, because check_all_paths builds a fresh module for each of its five renderings.
    ug_math_base* (*make)();
    float a, b, expected;
};

// Turns a module class into a plain function, so that its address can be stored in the table of
// cases.
template <class T> ug_math_base* make() {
    return new T;
}

void check_all_paths(const two_input_case& k) {
    SCOPED_TRACE(k.name);
    SCOPED_TRACE(testing::Message() << k.a << ", " << k.b);
    // Path 0 streams both inputs, 1 streams only a, 2 only b, and 3 leaves both resting.
    for (int path = 0; path < 4; ++path) {
        for (int block : {64, 1}) {
            // One-sample blocks are tried just for path 3, where the output is a held value that
            // must survive being rendered in tiny pieces.
            if (path < 3 && block == 1) continue;
            SCOPED_TRACE(testing::Message() << "path " << path << " block " << block);
            module_rig rig;
            auto& m = rig.add(k.make());
            const bool a_runs = path == 0 || path == 1;
            const bool b_runs = path == 0 || path == 2;
            // Local copies, so that the lambdas below can capture plain floats by value.
            const float a = k.a, b = k.b;
            auto& sa = a_runs ? rig.stream([a](uint32_t) { return a; }) : rig.constant(a);
            auto& sb = b_runs ? rig.stream([b](uint32_t) { return b; }) : rig.constant(b);
            rig.connect(sa, 0, m, ug_math_base::pn_input_1);
            rig.connect(sb, 0, m, ug_math_base::pn_input_2);
            auto& out = rig.capture(m, ug_math_base::pn_output);
            // With blocks of 64 this makes two full ones and two samples of a third, so the last
            // sample checked lies well after the start.
            rig.run(130, block);
            EXPECT_FLOAT_EQ(out.samples[0], k.expected);
            EXPECT_FLOAT_EQ(out.samples[129], k.expected);
        }
    }
}

TEST(SignalMathModules, TwoInputKernels) {
    // A zero divisor has to give 0 and not infinity or NaN, and a quantiser step of zero or below
    // passes the input through unchanged. With a step of 0.1, 0.26 is 2.6 steps and goes to 3,
    // giving 0.3; 0.25 falls just short of 2.5 steps and goes to 2.
    const two_input_case cases[] = {
        {"Divide", &make<ug_math_div>, 0.5f, 0.2f, 0.25f}, // 5 V / 2 V = 2.5 V
        {"Divide by zero", &make<ug_math_div>, 0.5f, 0.0f, 0.0f},
        {"Divide zero by zero", &make<ug_math_div>, 0.0f, 0.0f, 0.0f},
        {"Multiply", &make<ug_math_mult>, 0.5f, 0.2f, 1.0f}, // 5 V x 2 V = 10 V
        {"Subtract", &make<ug_math_sub>, 0.5f, 0.2f, 0.3f},
        {"Ring Modulator", &make<ug_multiplier>, 0.5f, 0.2f, 0.1f}, // 5 V x 2 V / 10
        // Step 1 V: nearest multiple; an exact half falls as the single
        // precision step lies (0.1f is a little above 0.1).
        {"Quantiser up", &make<ug_quantiser>, 0.26f, 0.1f, 0.3f},
        {"Quantiser down", &make<ug_quantiser>, 0.24f, 0.1f, 0.2f},
        {"Quantiser half", &make<ug_quantiser>, 0.25f, 0.1f, 0.2f},
        {"Quantiser negative", &make<ug_quantiser>, -0.26f, 0.1f, -0.3f},
        {"Quantiser zero step", &make<ug_quantiser>, 0.123456f, 0.0f, 0.123456f},
        {"Quantiser negative step", &make<ug_quantiser>, 0.123456f, -0.5f, 0.123456f},
    };
    for (const two_input_case& k : cases) check_all_paths(k);
}

TEST(SignalMathModules, ResponseToStreamStates) {
    // A product with one input resting at exactly 0 is static; a difference
    // with the same inputs streams.
    module_rig rig;
    auto& mult = rig.add(new ug_math_mult);
    auto& sub = rig.add(new ug_math_sub);
    auto& zero = rig.constant(0.0f);
    // A ramp whose value tells the sample time: 0.15 at sample 150 and 0.263 at sample 263.
    auto& wave = rig.stream([](uint32_t t) { return 0.001f * static_cast<float>(t); });
    rig.connect(zero, 0, mult, ug_math_mult::pn_input_1);
    rig.connect(wave, 0, mult, ug_math_mult::pn_input_2);
    rig.connect(zero, 0, sub, ug_math_sub::pn_input_1);
    rig.connect(wave, 0, sub, ug_math_sub::pn_input_2);
    auto& m = rig.capture(mult, ug_math_mult::pn_output);
    auto& s = rig.capture(sub, ug_math_sub::pn_output);
    rig.run(200);
    // Zero times anything is zero, so the product may rest although its other input goes on
    // streaming; the difference has to follow the ramp.
    EXPECT_EQ(m.last_state(), ST_STATIC);
    EXPECT_EQ(m.samples[150], 0.0f);
    EXPECT_FALSE(rig.engine.IsLinked(&mult));
    EXPECT_EQ(s.last_state(), ST_RUN);
    EXPECT_FLOAT_EQ(s.samples[150], -0.15f);

    // The multiplier is at rest here, so this change has to wake it as well as switch it back to a
    // streaming output.
    zero.set_value(rig.now(), 0.1f); // no longer 0: the product streams
    rig.run(64);
    EXPECT_EQ(m.last_state(), ST_RUN);
    EXPECT_NEAR(m.samples.back(), 0.263f, 1e-6f); // 1 V x 2.63 V
}

TEST(SignalMathModules, FlaggedInputNeedsBothInputsMarked) {
    module_rig rig;
    auto& m = rig.add(new ug_math_sub);
    m.get_plug(ug_math_sub::pn_input_1)->flags |= PF_MARKED;
    // A single marked input is not enough; the answer changes only once the second one is marked
    // too.
    EXPECT_FALSE(m.has_flagged_input());
    m.get_plug(ug_math_sub::pn_input_2)->flags |= PF_MARKED;
    EXPECT_TRUE(m.has_flagged_input());
}

} // namespace
