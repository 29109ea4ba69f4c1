/*
 * Checks the measuring functions on signals whose pitch, level and timing are known in advance, so
 * that other tests can lean on them. Tones come from a small additive generator, the noise from a
 * fixed integer sequence, and the onset and span checks from a hand-made step. No plug-in and no
 * file is involved. The expected values follow from arithmetic, such as a sine's RMS being its
 * peak divided by √2.
 */
#include "tools/qvhost/audio_measure.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace qvhost;

namespace {

// Sum of the first `harmonics` partials of a sawtooth (1/k amplitudes).
std::vector<float> tone(double hz, double rate, double seconds, int harmonics = 1, double amplitude = 0.5) {
    std::vector<float> v(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < v.size(); ++i) {
        double s = 0;
        // The term 0.3 * k shifts the partials against each other, so the wave neither starts at
        // zero nor has the plain sawtooth shape, while its period stays 1/hz.
        for (int k = 1; k <= harmonics; ++k) s += std::sin(2 * M_PI * hz * k * i / rate + 0.3 * k) / k;
        v[i] = static_cast<float>(amplitude * s);
    }
    return v;
}

} // namespace

TEST(QvhostMeasure, PitchOfSteadyTonesToAHundredthOfACent) {
    struct row {
        double hz, rate, seconds;
        int harmonics;
    };
    const row rows[] = {
        {440.0, 44100, 1.0, 1},    {27.5, 44100, 1.0, 1},     {261.6256, 44100, 0.5, 1},
        {1234.567, 48000, 1.0, 1}, {4186.009, 44100, 1.0, 1}, {110.0, 44100, 1.0, 12},
        {97.3, 96000, 0.5, 8},
    };
    for (const row& r : rows) {
        std::vector<float> v = tone(r.hz, r.rate, r.seconds, r.harmonics);
        double got = measure_pitch(v, r.rate);
        // A hundredth of a cent is a ratio of about 1.0000058, or 0.0025 Hz at 440 Hz.
        EXPECT_NEAR(cents_between(got, r.hz), 0.0, 0.01) << r.hz << " Hz, " << r.harmonics << " partials";
    }
}

TEST(QvhostMeasure, NoPitchWhereThereIsNone) {
    std::vector<float> silence(44100, 0.0f), noise(44100);
    uint32_t state = 12345;
    for (float& s : noise) {
        // A linear congruential generator that relies on unsigned wrap-around at 32 bits. Its top
        // 24 bits divided by 2^24 give [0, 1), then shifted to [-0.5, 0.5). The fixed start value
        // makes the noise the same on each run.
        state = state * 1664525u + 1013904223u;
        s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    EXPECT_EQ(measure_pitch(silence, 44100), 0.0);
    EXPECT_EQ(measure_pitch(noise, 44100), 0.0);
    EXPECT_EQ(measure_pitch(tone(440, 44100, 0.05), 44100), 0.0); // shorter than two periods of 20 Hz
    EXPECT_EQ(measure_pitch(tone(440, 44100, 1.0), 0), 0.0);
}

TEST(QvhostMeasure, LevelsAndOnset) {
    std::vector<float> v = tone(1000, 48000, 1.0, 1, 0.5);
    // Samples are 7.5 degrees apart, so the nearest one is at most 3.75 degrees from the crest:
    // 0.5 * (1 - cos 3.75°) = 0.00107, just inside the tolerance.
    EXPECT_NEAR(peak_level(v), 0.5, 1.1e-3); // 48 samples a period miss the crest a little
    EXPECT_NEAR(rms_level(v), 0.5 / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(amplitude_to_db(0.5), -6.0206, 1e-4);
    EXPECT_TRUE(std::isinf(amplitude_to_db(0)));
    EXPECT_EQ(rms_level({}), 0.0);

    std::vector<float> step(100, 0.0f);
    step[40] = -0.3f;
    step[60] = 0.9f;
    // The magnitude counts, so -0.3 at frame 40 passes 0.25. At 0.5 only the 0.9 at frame 60 does,
    // and -1 means that no frame was loud enough.
    EXPECT_EQ(first_frame_above(step, 0.25f), 40);
    EXPECT_EQ(first_frame_above(step, 0.5f), 60);
    EXPECT_EQ(first_frame_above(step, 1.0f), -1);

    audio_buffer a;
    a.sample_rate = 100;
    a.channels = {step};
    // Start and length are in seconds: at 100 Hz, 0.4 s for 0.2 s is frames 40 to 59.
    EXPECT_EQ(channel_span(a, 0, 0.4, 0.2).size(), 20u);
    EXPECT_EQ(channel_span(a, 0, 0.4, 0.2)[0], -0.3f);
    EXPECT_EQ(channel_span(a, 0, 0.9, 5.0).size(), 10u); // cut to what exists
    // A channel the buffer doesn't have gives an empty span.
    EXPECT_TRUE(channel_span(a, 1, 0, 1).empty());
}
