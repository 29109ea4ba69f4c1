#include "tools/qvhost/audio_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qvhost {

double peak_level(std::span<const float> samples) {
    // In float, as the samples are: the same maximum, and a loop the
    // compiler can vectorise (a NaN never wins, as before).
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

double rms_level(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double amplitude_to_db(double amplitude) {
    return amplitude > 0 ? 20.0 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

double cents_between(double hz, double reference_hz) {
    return 1200.0 * std::log2(hz / reference_hz);
}

int64_t first_frame_above(std::span<const float> samples, float threshold) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= threshold) return static_cast<int64_t>(i);
    return -1;
}

namespace {

// Sum of squared differences between x[j] and x[j + lag] over j < count.
double difference(const std::vector<double>& x, size_t lag, size_t count) {
    double sum = 0;
    for (size_t j = 0; j < count; ++j) {
        double d = x[j] - x[j + lag];
        sum += d * d;
    }
    return sum;
}

// Offset of the minimum of the parabola through (-1, a), (0, b), (1, c).
double parabola_offset(double a, double b, double c) {
    double den = a - 2 * b + c;
    return den > 0 ? 0.5 * (a - c) / den : 0.0;
}

} // namespace

double measure_pitch(std::span<const float> samples, double sample_rate, double min_hz, double max_hz) {
    if (!(sample_rate > 0) || !(min_hz > 0) || !(max_hz > min_hz)) return 0;
    const size_t n = samples.size();
    const size_t max_lag = static_cast<size_t>(std::ceil(sample_rate / min_hz)) + 1;
    const size_t min_lag = std::max<size_t>(2, static_cast<size_t>(std::floor(sample_rate / max_hz)));
    if (n < 2 * max_lag + 2 || min_lag + 2 >= max_lag) return 0;

    double mean = 0;
    for (float s : samples) mean += s;
    mean /= static_cast<double>(n);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = samples[i] - mean;

    // Coarse period: the first clear dip of the cumulative-mean-normalised
    // difference, which avoids landing on a multiple of the period.
    const size_t window = std::min(n - max_lag - 1, std::max<size_t>(2 * max_lag, 4096));
    std::vector<double> d(max_lag + 2), norm(max_lag + 2, 1.0);
    double running = 0;
    for (size_t lag = 1; lag <= max_lag + 1; ++lag) {
        d[lag] = difference(x, lag, window);
        running += d[lag];
        norm[lag] = running > 0 ? d[lag] * lag / running : 1.0;
    }
    size_t best = 0;
    for (size_t lag = min_lag; lag <= max_lag; ++lag)
        if (norm[lag] < 0.1) {
            while (lag + 1 <= max_lag && norm[lag + 1] < norm[lag]) ++lag;
            best = lag;
            break;
        }
    if (!best) {
        best = min_lag;
        for (size_t lag = min_lag; lag <= max_lag; ++lag)
            if (norm[lag] < norm[best]) best = lag;
        if (norm[best] > 0.5) return 0; // nothing periodic
    }
    double period = best + parabola_offset(d[best - 1], d[best], d[best + 1]);

    // Refinement: compare the first half of the signal with itself k periods
    // later, doubling k, so the interpolation error is divided by k.
    const size_t count = n / 2;
    const double reach = static_cast<double>(n - count - 2);
    for (double k = 2; k * period <= reach; k *= 2) {
        size_t centre = static_cast<size_t>(std::lround(k * period));
        for (int step = 0; step < 8; ++step) { // walk to the local minimum
            if (centre < 2 || centre + 1 > static_cast<size_t>(reach)) break;
            double here = difference(x, centre, count);
            double left = difference(x, centre - 1, count), right = difference(x, centre + 1, count);
            if (left < here && left <= right)
                --centre;
            else if (right < here)
                ++centre;
            else {
                period = (centre + parabola_offset(left, here, right)) / k;
                break;
            }
        }
    }
    double hz = sample_rate / period;
    return hz >= min_hz * 0.99 && hz <= max_hz * 1.01 ? hz : 0;
}

std::span<const float> channel_span(const audio_buffer& audio, size_t channel, double start_seconds,
                                    double length_seconds) {
    if (channel >= audio.channels.size()) return {};
    const std::vector<float>& c = audio.channels[channel];
    auto frame = [&](double s) {
        double f = std::floor(std::max(0.0, s) * audio.sample_rate + 0.5);
        return static_cast<size_t>(std::min(f, static_cast<double>(c.size())));
    };
    size_t first = frame(start_seconds);
    size_t last = std::max(first, frame(start_seconds + length_seconds));
    return std::span<const float>(c.data() + first, last - first);
}

} // namespace qvhost
