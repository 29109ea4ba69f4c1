// The analysers' FFT, and the spectrum analyser's levels, bands and its wait
// for the panel.
#include "modules/meters/fft_radix2.h"
#include "modules/meters/ug_freq_anal.h"

#include "engine/display_array.h"
#include "engine/helpers.h"
#include "engine/ModuleRegistry.h"
#include "engine/my_msg_que_stream.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

// The forward transform written out as its definition, without scaling. Reducing j * k modulo n
// leaves the angle the same but keeps it within one turn, which preserves accuracy for large
// products. The cost grows with n squared, about a million steps for n = 1024.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) out[k] += x[j] * std::polar(1.0, -2 * M_PI * double(j * k % n) / double(n));
    return out;
}

TEST(Fft, MatchesADirectTransformOfRandomInput) {
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const bool real : {false, true}) {
        const int n = real ? 1024 : 512;
        // Real input takes one float per point, complex input two, with real and imaginary part
        // side by side.
        std::vector<float> data(real ? n : 2 * n);
        for (float& v : data) v = u(gen);
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        for (size_t j = 0; j < x.size(); ++j) x[j] = real ? data[j] : std::complex<double>(data[2 * j], data[2 * j + 1]);
        const auto want = direct_dft(x);
        // Both transforms overwrite their input, so the reference has to be computed from the copy
        // in x first.
        real ? fft_real_packed(data.data(), n) : fft_complex(data.data(), n);
        std::vector<std::complex<double>> got(static_cast<size_t>(real ? n / 2 + 1 : n));
        if (real) {
            // The first and the middle bin of a real signal have no imaginary part, so the packed
            // form keeps both in the first two floats. Bins 1 to n / 2 - 1 follow as pairs, and
            // the upper half, which mirrors the lower, is not stored.
            got[0] = data[0];
            got[static_cast<size_t>(n / 2)] = data[1];
            for (int k = 1; k < n / 2; ++k) got[size_t(k)] = {data[size_t(2 * k)], data[size_t(2 * k + 1)]};
        } else {
            for (size_t k = 0; k < got.size(); ++k) got[k] = {data[2 * k], data[2 * k + 1]};
        }
        double largest = 0, error = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            largest = std::max(largest, std::abs(want[k]));
            error = std::max(error, std::abs(got[k] - want[k]));
        }
        // The error is measured against the largest bin, since rounding in single precision grows
        // with the size of the result.
        EXPECT_LT(error, 1e-4 * largest) << (real ? "real" : "complex");
    }
}

// A document that owns the two arrays; the test plays the panel.
struct analyser_document : test_document {
    display_array spectrum{ug_freq_anal::bins};
    display_array bands{ug_freq_anal::band_count};
    bool has_arrays = true;
    display_array* GetDisplayArray(int i) override {
        // Lets a test act out a document without display arrays.
        if (!has_arrays) return nullptr;
        return i == ug_freq_anal::display_spectrum ? &spectrum : i == ug_freq_anal::display_bands ? &bands : nullptr;
    }
};

struct analyser_rig {
    analyser_document doc;
    module_rig rig;
    ug_freq_anal* m = nullptr;
    rig_source* in = nullptr;

    // The document has to be filled in before setup_from_document() reads it. It is declared
    // before the rig, so it also outlives the module that refers to it.
    explicit analyser_rig(rig_source::generator g, double rate = 44100.0, bool arrays = true) : rig(64, rate) {
        doc.has_arrays = arrays;
        doc.handle = 41;
        doc.engine = &rig.engine;
        doc.type = ModuleRegistry::Instance().LookupModule("Freq Analyser");
        m = new ug_freq_anal;
        m->setup_from_document(&doc);
        rig.adopt(m);
        in = &rig.stream(std::move(g));
        rig.connect(*in, 0, *m, ug_freq_anal::pn_signal_in);
        rig.start();
    }
    std::vector<float> spectrum() const {
        std::vector<float> v;
        for (size_t i = 0; i < doc.spectrum.size(); ++i) v.push_back(doc.spectrum.get(i));
        return v;
    }
    std::vector<float> bands() const {
        std::vector<float> v;
        for (size_t i = 0; i < doc.bands.size(); ++i) v.push_back(doc.bands.get(i));
        return v;
    }
    // The panel takes the result.
    void serve() {
        // Both steps belong together: the message is taken from the ring, and the cleared flag
        // lets the analyser capture again.
        rig.app.take_messages();
        doc.refresh_pending = false;
    }
};

double band_low(int i) {
    const double s = 11.0 / 528;
    return 10 * std::exp2(i * s - s / 2);
}

TEST(FreqAnalyser, ASineAtABinCentrePeaksInItsBinAndItsBand) {
    // 2756.25 Hz, which makes exactly 64 cycles in 1024 samples, so the peak belongs to bin 64
    // alone and not to two neighbours.
    const double f = 64 * 44100.0 / 1024;
    analyser_rig a([f](uint32_t t) { return static_cast<float>(std::sin(2 * M_PI * f * t / 44100)); });
    // Enough samples for one full capture of 1024 and a further 64 for the result to be delivered.
    a.rig.run(1024 + 64);
    ASSERT_TRUE(a.doc.refresh_pending);
    ASSERT_TRUE(a.m->waiting_for_display());
    const auto s = a.spectrum(), b = a.bands();
    EXPECT_EQ(std::max_element(s.begin(), s.end()) - s.begin(), 64);
    const int peak = static_cast<int>(std::max_element(b.begin(), b.end()) - b.begin());
    // A band spans bin positions from its low edge's bin plus one half; here
    // a band is narrower than a bin, so the peak is within a bin of bin 64.
    const auto edge = [](int band) { return band_low(band) * 1024 / 44100 + 0.5; };
    EXPECT_GE(edge(peak), 63.0);
    EXPECT_LE(edge(peak + 1), 65.0);
    EXPECT_GT(b[size_t(peak)], ug_freq_anal::band_floor() + 100);
    EXPECT_EQ(a.m->frequency_scale(), 1);
}

TEST(FreqAnalyser, SilenceReadsTheFloorLevels) {
    analyser_rig a([](uint32_t) { return 0.0f; });
    a.doc.spectrum.fill(ug_freq_anal::bin_floor());
    a.rig.run(1024 + 64);
    for (float v : a.spectrum()) ASSERT_NEAR(v, ug_freq_anal::bin_floor(), 1e-3);
    for (float v : a.bands()) ASSERT_EQ(v, ug_freq_anal::band_floor());
    // About -130.76 dB: the level that a bin with no energy at all is given, so the logarithm
    // never meets zero.
    EXPECT_NEAR(ug_freq_anal::bin_floor(), 10 * std::log10(1e-11 * 0.0083984375), 1e-4);
}

TEST(FreqAnalyser, BandsPastTheTopBinReadTheFloor) {
    // At 44.1 kHz the top band ends near 20.3 kHz, below the top bin: at
    // 32 kHz the bands from 16 kHz up have no bins.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const double rate : {44100.0, 32000.0}) {
        // Noise puts energy in every bin, so a band that reads the floor can only be one without
        // bins.
        analyser_rig a([&](uint32_t) { return noise(gen); }, rate);
        a.rig.run(1024 + 64);
        const auto b = a.bands();
        int floors = 0;
        for (int i = 0; i < ug_freq_anal::band_count; ++i) {
            // At 32 kHz this holds for bands starting above about 15984 Hz (511.5 * 32000 / 1024).
            // At 44.1 kHz the bound is near 22028 Hz, which no band reaches.
            const bool past = band_low(i) * 1024 / rate + 0.5 > 512;
            if (past) ++floors;
            // Checked in both directions: bands past the top read exactly the floor, and the
            // others must not.
            EXPECT_EQ(b[size_t(i)] == ug_freq_anal::band_floor(), past) << rate << " band " << i;
        }
        EXPECT_EQ(floors > 0, rate < 44100) << rate;
    }
}

TEST(FreqAnalyser, CapturesAgainOnlyOnceThePanelServedTheRefresh) {
    float level = 0.5f;
    // A sign that changes with each sample is a tone at half the sample rate, so its energy lies
    // at the top of the spectrum. The level is captured by reference and can be changed between
    // runs.
    analyser_rig a([&](uint32_t t) { return t % 2 ? level : -level; });
    a.rig.run(1024 + 64);
    ASSERT_TRUE(a.doc.refresh_pending);
    const auto first = a.rig.app.take_messages();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, fourcc("refr"));
    const auto before = a.spectrum();
    level = 0.0f;
    // Time for four more captures of the now silent input, none of which may reach the arrays
    // while the panel has not answered.
    a.rig.run(4 * 1024);
    EXPECT_EQ(a.spectrum(), before) << "nothing captured while the refresh is pending";
    a.serve();
    a.rig.run(1024 + 64);
    // The top bin falls once the silent input is analysed, which proves that a new capture took
    // place.
    EXPECT_LT(a.spectrum()[511], before[511]);
    EXPECT_TRUE(a.doc.refresh_pending);
}

TEST(FreqAnalyser, WithTheRingFullItKeepsAnalysingAndAsksAgainOnceThereIsRoom) {
    analyser_rig a([](uint32_t t) { return t % 2 ? 0.5f : -0.5f; });
    int fillers = 0;
    while (my_msg_que_output_stream(a.rig.app.to_ui, 9, fourcc("fill")).send()) ++fillers;
    // Makes sure that the ring was really filled by this test, so that the refusal below has a
    // cause.
    ASSERT_GT(fillers, 0);
    a.rig.run(3 * 1024 + 64);
    EXPECT_FALSE(a.doc.refresh_pending) << "a refused refresh gives the claim back";
    EXPECT_FALSE(a.m->waiting_for_display());
    // Taking the messages makes room again. The count shows that no refresh got in among the
    // fillers.
    EXPECT_EQ(static_cast<int>(a.rig.app.take_messages().size()), fillers);
    // No change in the input is needed: the analyser kept capturing, so the next full window asks
    // again.
    a.rig.run(1024);
    const auto sent = a.rig.app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("refr"));
    EXPECT_TRUE(a.m->waiting_for_display());
}

TEST(FreqAnalyser, WithoutItsArraysItDoesNothing) {
    analyser_rig a([](uint32_t t) { return t % 2 ? 0.5f : -0.5f; }, 44100.0, false);
    // Four windows' worth of input, so a refresh would have had several chances to appear.
    a.rig.run(4 * 1024);
    EXPECT_FALSE(a.doc.refresh_pending);
    EXPECT_TRUE(a.rig.app.take_messages().empty());
}

} // namespace
