// The 1 kHz test tone and the filter tester.

#include "signal_fixture.h"

#include "modules/signal/UThrasher.h"
#include "modules/signal/ug_test_tone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SignalTestTone, FirstSampleAndPeriod) {
    module_rig rig;
    auto& tone = rig.add(new ug_test_tone);
    auto& out = rig.capture(tone, ug_test_tone::pn_signal_out);
    rig.run(44100);
    const float step = 6283.1855f / 44100.0f; // about 0.142476 radians
    EXPECT_NEAR(step, 0.142476f, 1e-6f);
    EXPECT_FLOAT_EQ(out.samples[0], 0.5f * std::sin(step)); // one step in, not 0
    EXPECT_EQ(out.states.front().state, ST_RUN);

    // 1000 cycles in a second: upward zero crossings every 44.1 samples on
    // average, and never beyond 5 V.
    int crossings = 0;
    float peak = 0;
    for (size_t i = 1; i < out.samples.size(); ++i) {
        if (out.samples[i - 1] < 0 && out.samples[i] >= 0) ++crossings;
        peak = std::max(peak, std::fabs(out.samples[i]));
    }
    EXPECT_NEAR(crossings, 1000, 1);
    EXPECT_LE(peak, 0.5f);
    EXPECT_GT(peak, 0.499f);
}

TEST(SignalTestTone, ThrasherComputesNothing) {
    module_rig rig;
    auto& thrasher = rig.add(new UThrasher);
    auto& in = rig.stream([](uint32_t n) { return std::sin(static_cast<float>(n)); });
    rig.connect(in, 0, thrasher, UThrasher::pn_signal_in);
    auto& freq = rig.capture(thrasher, UThrasher::pn_freq);
    auto& resonance = rig.capture(thrasher, UThrasher::pn_resonance);
    rig.run(256);
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(freq.samples[i], 0.0f);
        ASSERT_EQ(resonance.samples[i], 0.0f);
    }
}

} // namespace
