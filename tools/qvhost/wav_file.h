#pragma once
// WAV files: written as 32-bit float or 16-bit PCM; read from 8-, 16-, 24-
// and 32-bit PCM and 32- and 64-bit float, plain or extensible.

#include "tools/qvhost/audio_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

enum class wav_format { float32, pcm16 };

// PCM samples are clipped to -1..1 and rounded. Throws host_error (failure)
// when the buffer is empty or too long for a WAV file, or the file cannot be
// written (saying why). The file is written in blocks under a temporary name
// and renamed over the old one only when whole.
std::vector<uint8_t> encode_wav(const audio_buffer& audio, wav_format format);
void write_wav(const std::string& path, const audio_buffer& audio, wav_format format);

// Throws host_error (failure) saying what is wrong with the bytes.
audio_buffer decode_wav(const std::vector<uint8_t>& bytes);
audio_buffer read_wav(const std::string& path);

} // namespace qvhost
