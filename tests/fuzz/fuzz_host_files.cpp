// The host tool's readers of untrusted files: Standard MIDI Files, WAV
// files, program and bank files and input audio files (libsndfile). The
// first byte picks the reader.

#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/sound_file.h"
#include "tools/qvhost/wav_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        switch (data[0] % 4) {
        case 0:
            qvhost::read_smf(bytes);
            break;
        case 1:
            qvhost::decode_wav(bytes);
            break;
        case 2:
            qvhost::decode_fx(bytes);
            break;
        default:
            qvhost::decode_sound_file(bytes);
            break;
        }
    } catch (const qvhost::host_error&) {
    }
    return 0;
}
