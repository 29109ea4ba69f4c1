// Input files without libsndfile: WAV files, through the tool's own reader.

#include "tools/qvhost/sound_file.h"

#include "tools/qvhost/wav_file.h"

namespace qvhost {

audio_buffer read_sound_file(const std::string& path) {
    return read_wav(path);
}

audio_buffer decode_sound_file(const std::vector<uint8_t>& bytes) {
    return decode_wav(bytes);
}

} // namespace qvhost
