// The band-limited table sets: how many tables, their bounds, that each is
// band-limited to its highest harmonic, and the pitch-to-increment lookup.

#include "modules/signal/pitch_lookup.h"
#include "modules/signal/wavetables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

uint32_t expected_upper(int highest_harmonic) {
    return static_cast<uint32_t>(2147483648.0 / highest_harmonic * std::exp2(-1.0 / 6.0));
}

// Magnitude of harmonic n in one 512-sample cycle.
double harmonic_magnitude(const Uwavetable& t, int n) {
    double re = 0, im = 0;
    for (int j = 0; j < 512; ++j) {
        const double a = 2 * M_PI * n * j / 512.0;
        re += t.data[j] * std::cos(a);
        im += t.data[j] * std::sin(a);
    }
    return std::hypot(re, im) * 2 / 512;
}

struct set_case {
    const char* name;
    const wavetable_set& set;
    std::vector<int> highest; // poorest first
};

} // namespace

TEST(SignalWavetables, SetsHoldBandLimitedTablesWithChainedBounds) {
    const oscillator_wavetables& g = get_oscillator_wavetables();
    const std::vector<int> saw = {1, 2, 3, 5, 8, 12, 17, 25, 36, 51, 73, 104, 148, 210, 256};
    const set_case cases[] = {
        {"sine", g.sine_tables, {1}},
        {"smooth saw", g.saw_tables_smooth, saw},
        {"saw", g.saw_tables, saw},
        {"triangle", g.triangle_tables, {1, 3, 5, 9, 13, 19, 27, 39, 57, 81, 115, 163, 231, 255}},
        {"cosine", get_cosine_wavetables(), {1}},
    };
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.set.size(), c.highest.size());
        EXPECT_EQ(c.set.front().lower, 0u);
        EXPECT_EQ(c.set.front().switch_down, 0u);
        for (size_t i = 0; i < c.set.size(); ++i) {
            const Uwavetable& t = c.set[c.set.size() - 1 - i];
            const int h = c.highest[i];
            SCOPED_TRACE(h);
            ASSERT_EQ(t.size, wavetable_size);
            EXPECT_TRUE(t.filled);
            EXPECT_EQ(t.upper, expected_upper(h));
            // Two guard samples continue the cycle (as far as the single
            // precision 2 pi lets them).
            EXPECT_NEAR(t.data[512], t.data[0], 5e-5);
            EXPECT_NEAR(t.data[513], t.data[1], 5e-5);
            // The highest harmonic is there and nothing above it (the 256th
            // sits on the table's own Nyquist and shows in no sample).
            if (h < 256) {
                EXPECT_GT(harmonic_magnitude(t, h), 1e-6);
            }
            for (int n = h + 1; n < 256; ++n) ASSERT_LT(harmonic_magnitude(t, n), 1e-7) << n;
        }
        // Each table hands over to the next richer one at that one's upper
        // bound, a semitone lower on the way back.
        for (size_t i = 1; i < c.set.size(); ++i) {
            EXPECT_EQ(c.set[i].switch_down, c.set[i - 1].upper);
            EXPECT_EQ(c.set[i].lower,
                      static_cast<uint32_t>(static_cast<float>(c.set[i - 1].upper) * 0.943874313f));
        }
    }
    EXPECT_EQ(g.saw_tables.back().upper, 1913190429u);
    EXPECT_EQ(g.saw_tables.front().upper, 7473400u);
    // The 36-harmonic table keeps a 440 Hz saw at 44.1 kHz.
    EXPECT_EQ(g.saw_tables[6].upper, 53144178u);
    EXPECT_EQ(g.saw_tables[6].lower, 35408064u);
}

TEST(SignalWavetables, TheLibraryCarriesTheTablesAsComputed) {
    // The build computed them; computing them again here must give every
    // sample and bound bit for bit.
    const oscillator_wavetables& g = get_oscillator_wavetables();
    const struct {
        const char* name;
        const wavetable_set& carried;
        int kind;
        bool window;
    } cases[] = {
        {"sine", g.sine_tables, wavetable_sine, true},
        {"smooth saw", g.saw_tables_smooth, wavetable_saw, true},
        {"saw", g.saw_tables, wavetable_saw, false},
        {"triangle", g.triangle_tables, wavetable_triangle, false},
        {"cosine", get_cosine_wavetables(), wavetable_cosine, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wavetable_set computed;
        build_wavetable_set(computed, c.kind, c.window);
        ASSERT_EQ(c.carried.size(), computed.size());
        for (size_t i = 0; i < computed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.carried[i].lower, computed[i].lower);
            EXPECT_EQ(c.carried[i].upper, computed[i].upper);
            EXPECT_EQ(c.carried[i].switch_down, computed[i].switch_down);
            ASSERT_EQ(computed[i].size, wavetable_size);
            EXPECT_EQ(std::memcmp(c.carried[i].data, computed[i].data, sizeof(float) * wavetable_size), 0);
        }
    }
}

TEST(SignalWavetables, WaveShapesAndLevels) {
    const oscillator_wavetables& g = get_oscillator_wavetables();
    const Uwavetable& sine = g.sine_tables.front();
    const Uwavetable& cosine = get_cosine_wavetables().front();
    for (int j = 0; j < wavetable_size; ++j) {
        EXPECT_NEAR(sine.data[j], 0.5 * std::sin(2 * M_PI * j / 512), 2e-6);
        EXPECT_NEAR(cosine.data[j], 0.5 * std::cos(2 * M_PI * j / 512), 2e-6);
    }
    // The saw rises from -5 V to +5 V and drops at phase 0; the triangle
    // peaks at a quarter cycle.
    const Uwavetable& saw = g.saw_tables.front();
    EXPECT_NEAR(saw.data[128], -0.25, 0.01);
    EXPECT_NEAR(saw.data[256], 0.0, 1e-6);
    EXPECT_NEAR(saw.data[384], 0.25, 0.01);
    const Uwavetable& smooth = g.saw_tables_smooth.front();
    for (int j = 8; j < 504; ++j) EXPECT_GT(smooth.data[j + 1], smooth.data[j]) << j;
    const Uwavetable& tri = g.triangle_tables.front();
    EXPECT_NEAR(tri.data[128], 0.5, 0.005);
    EXPECT_NEAR(tri.data[384], -0.5, 0.005);
    // The window trims the overshoot at the drop.
    float plain_peak = 0, smooth_peak = 0;
    for (int j = 0; j < 512; ++j) {
        plain_peak = std::max(plain_peak, std::fabs(saw.data[j]));
        smooth_peak = std::max(smooth_peak, std::fabs(g.saw_tables_smooth.front().data[j]));
    }
    EXPECT_GT(plain_peak, 0.55f);
    EXPECT_LT(smooth_peak, 0.52f);

    const Uwavetable& silent = g.silent_table;
    ASSERT_EQ(silent.size, wavetable_size);
    for (int j = 0; j < wavetable_size; ++j) ASSERT_EQ(silent.data[j], 0.0f);
    EXPECT_EQ(silent.lower, sine.upper);
    EXPECT_EQ(silent.switch_down, sine.upper);
    EXPECT_EQ(silent.upper, 0xFFFFFFFFu);
}

TEST(SignalPitchLookup, OctavePitchFollowsTheExponential) {
    std::vector<uint32_t> table(pitch_lookup_size);
    fill_pitch_lookup(table.data(), 44100.0);
    EXPECT_EQ(table[0], 342818251u);
    EXPECT_EQ(octave_pitch_to_increment(table.data(), 0.5f), 42852281u); // 5 V: 440 Hz
    // Every pitch within the playable range lands within a part per million
    // of 440 x 2^(V - 5) Hz.
    for (double volts = -12.0; volts < 11.0; volts += 0.0137) {
        const double hz = 440.0 * std::exp2(volts - 5.0);
        const double exact = hz * 4294967296.0 / 44100.0;
        const double got = octave_pitch_to_increment(table.data(), static_cast<float>(volts / 10));
        ASSERT_NEAR(got, exact, exact * 1e-6 + 1.0) << volts;
    }
}

TEST(SignalPitchLookup, OctavePitchEnds) {
    std::vector<uint32_t> table(pitch_lookup_size);
    fill_pitch_lookup(table.data(), 44100.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        uint32_t inc;
    } cases[] = {
        {-2.31f, 0},           // below -23 V
        {-inf, 0},             //
        {1.7f, 0xFFFFFFFFu},   // 17 V and above
        {1.2f, 0xFFFFFFFFu},   // 12 V already overflows the 32 bits
        {inf, 0xFFFFFFFFu},    //
        {nan, table[0] >> 8},  // as 0 V
        {0.0f, table[0] >> 8}, //
    };
    for (const auto& c : cases) EXPECT_EQ(octave_pitch_to_increment(table.data(), c.v), c.inc) << c.v;
    EXPECT_EQ(octave_pitch_to_increment(table.data(), -2.0f), 1u); // -20 V: 8 V shifted by 28
}

TEST(SignalPitchLookup, KilohertzPitchIsHeldToHalfTheRate) {
    const struct {
        float v;
        double hz;
    } cases[] = {
        {0.1f, 1000.0},
        {1.0f, 10000.0},
        {0.0f, 0.0},
        {-0.3f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0},
        {2.3f, 22050.0},
        {5.0f, 22050.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(khz_pitch_to_increment(c.v, 44100.0), c.hz * 4294967296.0 / 44100.0, 1.0 + c.hz * 9740)
            << c.v;
    EXPECT_EQ(khz_pitch_to_increment(5.0f, 44100.0), 2147483648u);
}
