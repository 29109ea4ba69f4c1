#pragma once
// Rendered or read audio: one vector of samples per channel.

#include <cstddef>
#include <vector>

namespace qvhost {

struct audio_buffer {
    double sample_rate = 44100.0;
    std::vector<std::vector<float>> channels;

    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    double seconds() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};

} // namespace qvhost
