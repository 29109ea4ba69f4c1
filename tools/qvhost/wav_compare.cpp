/*
 * Measures how far two renders are apart over the part they share: peak, root mean square and the
 * first place they differ. A difference in shape only clears same_shape, so the numbers alone do
 * not show it.
 */
#include "tools/qvhost/wav_compare.h"

#include <algorithm>
#include <cmath>

namespace qvhost {

namespace {

// A NaN or infinity against anything else differs without bound (their
// difference would compare as no difference); two NaNs are alike.
double sample_difference(float x, float y) {
    // Equality comes first, so two equal infinities give 0 and never reach the subtraction, which
    // would make a NaN.
    if (x == y || (std::isnan(x) && std::isnan(y))) return 0.0;
    const double diff = std::fabs(double(x) - double(y));
    return std::isfinite(diff) ? diff : HUGE_VAL;
}

} // namespace

audio_difference compare_audio(const audio_buffer& a, const audio_buffer& b) {
    audio_difference d;
    d.same_shape = a.sample_rate == b.sample_rate && a.channels.size() == b.channels.size() && a.frames() == b.frames();
    const size_t channels = std::min(a.channels.size(), b.channels.size());
    const size_t frames = std::min(a.frames(), b.frames());
    double sum = 0.0;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            const double diff = sample_difference(a.channels[c][f], b.channels[c][f]);
            // Frames are the outer loop, so this is the earliest frame, and its lowest channel.
            if (diff > 0 && !d.any) d.any = true, d.first_frame = f, d.first_channel = c;
            d.peak = std::max(d.peak, diff);
            sum += diff * diff;
        }
    }
    const double count = double(frames) * double(channels);
    d.rms = count > 0 ? std::sqrt(sum / count) : 0.0;
    return d;
}

} // namespace qvhost
