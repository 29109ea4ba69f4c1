#include "modules/signal/wavetable_builder.h"

#include <cmath>

namespace {

struct harmonic_list {
    std::vector<int> number;
    std::vector<double> amplitude;
};

harmonic_list harmonics_of(int kind) {
    harmonic_list h;
    double scale = 1.0;
    switch (kind) {
    case wavetable_saw:
        for (int n = 1; n <= 256; ++n) {
            h.number.push_back(n);
            h.amplitude.push_back(-1.0 / n);
        }
        scale = 0.64;
        break;
    case wavetable_triangle:
        // Odd harmonics, + for 1, 5, 9, ..., - for 3, 7, 11, ...
        for (int n = 1; n <= 255; n += 2) {
            h.number.push_back(n);
            h.amplitude.push_back((n % 4 == 1 ? 1.0 : -1.0) / (static_cast<double>(n) * n));
        }
        scale = 0.81;
        break;
    default: // sine and cosine
        h.number.push_back(1);
        h.amplitude.push_back(1.0);
        break;
    }
    // The sine then peaks at 0.5 (5 V).
    for (double& a : h.amplitude) a *= scale * 0.5;
    return h;
}

// Values this small are stored as 0, as lookup tables store them.
float table_value(long double v) {
    const auto f = static_cast<float>(v);
    return std::fabs(f) < 1e-20f ? 0.0f : f;
}

// The samples of harmonics 0..top of the list.
std::vector<float> table_samples(const harmonic_list& h, int top, bool cosine, bool window) {
    std::vector<double> amp(h.amplitude.begin(), h.amplitude.begin() + top + 1);
    if (window) {
        const double pi = 3.1415927f;
        for (int k = 0; k <= top; ++k)
            amp[static_cast<size_t>(k)] *=
                0.54 + 0.46 * std::cos((h.number[static_cast<size_t>(k)] - 1) * pi / (top + 1));
    }
    std::vector<float> samples(wavetable_size);
    const double step = static_cast<double>(6.2831855f) / 512.0;
    for (int j = 0; j < wavetable_size; ++j) {
        const double a = j * step;
        long double sum = 0;
        for (int k = top; k >= 0; --k) {
            const double x = a * h.number[static_cast<size_t>(k)];
            sum += static_cast<long double>(cosine ? std::cos(x) : std::sin(x)) * amp[static_cast<size_t>(k)];
        }
        samples[static_cast<size_t>(j)] = table_value(sum);
    }
    return samples;
}

} // namespace

std::vector<wavetable_contents> compute_wavetable_set(int kind, bool window) {
    const harmonic_list h = harmonics_of(kind);
    const int last = static_cast<int>(h.number.size()) - 1;
    std::vector<wavetable_contents> set;
    // Each table adds the harmonics up to about half an octave above the
    // last table's highest; new tables go in front.
    for (int v = 0;;) {
        wavetable_contents t;
        t.samples = table_samples(h, v, kind == wavetable_cosine, window);
        // The highest harmonic stays a whole tone below Nyquist.
        t.upper =
            static_cast<uint32_t>(2147483648.0 / h.number[static_cast<size_t>(v)] * std::exp2(-1.0 / 6.0));
        t.switch_down = 0xFFFFFFFFu;
        if (!set.empty()) {
            set.front().switch_down = t.upper;
            // A semitone of hysteresis, in single precision as the bounds
            // have always been computed.
            set.front().lower = static_cast<uint32_t>(static_cast<float>(t.upper) * 0.943874313f);
        }
        set.insert(set.begin(), std::move(t));
        if (v == last) break;
        const double next = std::sqrt(2.0) * h.number[static_cast<size_t>(v)];
        int j = v + 1;
        while (j < last && h.number[static_cast<size_t>(j)] < next) ++j;
        v = j;
    }
    set.front().lower = 0;
    set.front().switch_down = 0;
    return set;
}
