#pragma once
// Two renders side by side: where and how much they differ, sample by
// sample over the channels and frames both have.

#include "tools/qvhost/audio_buffer.h"

#include <cstddef>

namespace qvhost {

struct audio_difference {
    bool same_shape = false; // rate, channels and frames alike
    double peak = 0.0;       // the largest difference of one sample
    double rms = 0.0;        // over every sample both have
    bool any = false;
    size_t first_frame = 0; // where a sample first differs, when any does
    size_t first_channel = 0;
};

audio_difference compare_audio(const audio_buffer& a, const audio_buffer& b);

} // namespace qvhost
