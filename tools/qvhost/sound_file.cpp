/*
 * Decodes a whole audio file, from a path or from bytes in memory, into one float vector per
 * channel. Both entry points open a libsndfile handle, give it to closer so that it is closed on
 * every way out, and let read_open check the header and pull in the samples block by block. The
 * memory route serves libsndfile through callbacks that share one cursor into the caller's bytes.
 * Failures leave as host_error, and the path route adds the file name to them.
 */
#include "tools/qvhost/sound_file.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace qvhost {

namespace {

// Longer files are refused rather than read into memory whole.
constexpr sf_count_t max_frames = 768000LL * 3600;
constexpr int max_channels = 1024;

struct closer {
    SNDFILE* f;
    ~closer() {
        if (f) sf_close(f);
    }
};

// The header is checked before anything is allocated, because the channel count sizes both the
// channel vectors and the block buffer. The handle stays the caller's to close.
audio_buffer read_open(SNDFILE* f, const SF_INFO& info) {
    if (info.channels <= 0 || info.channels > max_channels)
        throw host_error(exit_code::failure, std::to_string(info.channels) + " channels");
    if (info.samplerate <= 0) throw host_error(exit_code::failure, "no sample rate");
    if (info.frames < 0 || info.frames > max_frames) throw host_error(exit_code::failure, "too long");
    const size_t channels = static_cast<size_t>(info.channels);
    audio_buffer audio;
    audio.sample_rate = info.samplerate;
    audio.channels.assign(channels, {});
    // The header's frame count is only the file's claim: reserve no more
    // than 16 M samples ahead of the samples themselves.
    const sf_count_t ahead = std::min<sf_count_t>(info.frames, (sf_count_t{1} << 24) / info.channels);
    // For 2 channels the reserve stops at 16,777,216 / 2 = 8,388,608 frames each; a longer file
    // grows the vectors as it is read.
    for (auto& c : audio.channels) c.reserve(static_cast<size_t>(ahead));
    // A block at a time: the frame count of some formats is only a guess.
    constexpr sf_count_t block = 8192;
    std::vector<float> interleaved(static_cast<size_t>(block) * channels);
    for (;;) {
        const sf_count_t n = sf_readf_float(f, interleaved.data(), block);
        if (n <= 0) break;
        // Tested again on the frames really decoded, before they are appended, since the header
        // may state too few.
        if (audio.frames() + static_cast<size_t>(n) > static_cast<size_t>(max_frames))
            throw host_error(exit_code::failure, "too long");
        // Frame i of channel c sits at i * channels + c: in stereo, frame 3 of channel 1 is
        // element 7.
        for (size_t c = 0; c < channels; ++c)
            for (sf_count_t i = 0; i < n; ++i) audio.channels[c].push_back(interleaved[i * channels + c]);
    }
    // The loop ends alike at the end of the file and on a read error; the handle's error state
    // tells them apart.
    if (sf_error(f) != SF_ERR_NO_ERROR) throw host_error(exit_code::failure, sf_strerror(f));
    return audio;
}

// libsndfile's reads from a block of memory.
struct memory {
    const std::vector<uint8_t>& bytes;
    sf_count_t at = 0;
};

sf_count_t memory_length(void* m) {
    return static_cast<sf_count_t>(static_cast<memory*>(m)->bytes.size());
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* p) {
    auto* m = static_cast<memory*>(p);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    // Keeping the cursor within 0 and size means the remaining count in memory_read cannot be
    // negative.
    m->at = std::clamp<sf_count_t>(to, 0, size);
    return m->at;
}

sf_count_t memory_read(void* out, sf_count_t count, void* p) {
    auto* m = static_cast<memory*>(p);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(m->bytes.size()) - m->at);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->at, static_cast<size_t>(n));
    m->at += n;
    return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memory_tell(void* m) {
    return static_cast<memory*>(m)->at;
}

} // namespace

audio_buffer read_sound_file(const std::string& path) {
    SF_INFO info{};
    closer f{sf_open(path.c_str(), SFM_READ, &info)};
    // With no handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
    if (!f.f) throw host_error(exit_code::failure, "cannot read the audio file '" + path + "': " + sf_strerror(nullptr));
    try {
        return read_open(f.f, info);
    } catch (const host_error& e) {
        throw host_error(e.code(), "cannot read the audio file '" + path + "': " + e.what());
    }
}

audio_buffer decode_sound_file(const std::vector<uint8_t>& bytes) {
    // Declared before f, so the handle is closed while the cursor it reads through still exists.
    memory m{bytes};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    closer f{sf_open_virtual(&io, SFM_READ, &info, &m)};
    if (!f.f) throw host_error(exit_code::failure, std::string("not a readable audio file: ") + sf_strerror(nullptr));
    return read_open(f.f, info);
}

} // namespace qvhost
