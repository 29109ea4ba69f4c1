#pragma once
// Audio files read with libsndfile, for the inputs of an effect: WAV (8-,
// 16-, 24-, 32-bit PCM and float), AIFF, FLAC and what else the library
// reads. Samples come as floats at full scale 1.0, one vector per channel.

#include "tools/qvhost/audio_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

// Throws host_error (failure) naming the file and the library's reason.
audio_buffer read_sound_file(const std::string& path);
// The same from bytes in memory (the fuzz target reads through this).
audio_buffer decode_sound_file(const std::vector<uint8_t>& bytes);

} // namespace qvhost
