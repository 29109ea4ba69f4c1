// render_onsets FILE.wav: prints the file's peak (over its channels) and the
// frame of each note onset, one line each. An onset is the first frame
// reaching a twentieth of the peak after a fifth of a second below it, so
// phrases whose notes end before the next starts give one onset a note or
// chord, at the same point of their attack whatever the level.
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_onsets FILE.wav\n");
        return 2;
    }
    qvhost::audio_buffer audio;
    try {
        audio = qvhost::read_wav(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_onsets: %s: %s\n", argv[1], e.what());
        return 1;
    }
    std::vector<float> level(audio.frames(), 0.0f);
    for (const auto& channel : audio.channels)
        for (size_t i = 0; i < level.size(); ++i) level[i] = std::max(level[i], std::fabs(channel[i]));
    const double peak = qvhost::peak_level(level);
    std::printf("peak %.6f\n", peak);
    if (peak <= 0) return 0;
    const float threshold = static_cast<float>(peak / 20);
    const size_t gap = static_cast<size_t>(audio.sample_rate / 5);
    size_t quiet = gap;
    for (size_t i = 0; i < level.size(); ++i) {
        if (level[i] < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) std::printf("onset %zu\n", i);
        quiet = 0;
    }
    return 0;
}
