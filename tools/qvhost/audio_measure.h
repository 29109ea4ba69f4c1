#pragma once
// Measurements of rendered audio for checks and summaries: level (peak,
// RMS, dB), onset and the pitch of a periodic signal to a small fraction of
// a cent.

#include "tools/qvhost/audio_buffer.h"

#include <cstdint>
#include <span>

namespace qvhost {

double peak_level(std::span<const float> samples); // largest magnitude
double rms_level(std::span<const float> samples);  // 0 for no samples
double amplitude_to_db(double amplitude);          // -inf for 0
double cents_between(double hz, double reference_hz);

// Index of the first sample whose magnitude reaches threshold, -1 for none.
int64_t first_frame_above(std::span<const float> samples, float threshold);

// Fundamental frequency in Hz of a steady periodic signal between min_hz
// and max_hz, or 0 when there is none. A coarse period from the normalised
// difference function is refined over many periods, so a second of a steady
// tone is measured to far better than a cent. The input needs at least two
// periods of min_hz.
double measure_pitch(std::span<const float> samples, double sample_rate, double min_hz = 20.0,
                     double max_hz = 5000.0);

// Frames [start, start + length) of one channel, cut to what exists.
std::span<const float> channel_span(const audio_buffer& audio, size_t channel, double start_seconds,
                                    double length_seconds);

} // namespace qvhost
