// The host tool's readers of untrusted files: Standard MIDI Files and WAV
// files. The first byte picks the reader.

#include "tools/qvhost/host_error.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/wav_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        if (data[0] & 1)
            qvhost::decode_wav(bytes);
        else
            qvhost::read_smf(bytes);
    } catch (const qvhost::host_error&) {
    }
    return 0;
}
