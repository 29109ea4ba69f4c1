/*
 * Turns audio buffers into WAV bytes and back. Both writers build the same header, which also
 * checks the buffer, and then interleave the samples: encode_wav into one vector, write_wav block
 * by block into a file that replaces the old one at the end. The reader walks the chunks in order,
 * remembers the format chunk and returns at the first data chunk. Failures leave as host_error.
 */
#include "tools/qvhost/wav_file.h"
#include "framework/utf8_path.h"
#include "tools/common/replacing_file.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qvhost {

namespace {

constexpr uint16_t format_pcm = 1, format_float = 3, format_extensible = 0xFFFE;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

// Low half first, so the bytes are little-endian whatever the machine: 0x00010002 becomes 02 00 01
// 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_id(std::vector<uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

uint32_t get16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    return get16(p) | (get16(p + 2) << 16);
}

// Being noreturn lets decode_wav end in a call to it without returning a buffer.
[[noreturn]] void bad(const std::string& why) {
    throw host_error(exit_code::failure, "not a readable WAV file: " + why);
}

} // namespace

namespace {

// Everything before the samples; checks that the audio fits a WAV file.
std::vector<uint8_t> wav_header(const audio_buffer& audio, wav_format format) {
    const size_t channels = audio.channels.size();
    const size_t frames = audio.frames();
    if (channels == 0 || channels > 0xFFFF)
        throw host_error(exit_code::failure,
                         "cannot write a WAV file with " + std::to_string(channels) + " channels");
    // encode_samples reads the same number of frames from each channel, so a shorter one would be
    // read past its end.
    for (const auto& c : audio.channels)
        if (c.size() != frames) throw host_error(exit_code::failure, "the channels differ in length");
    const bool is_float = format == wav_format::float32;
    const uint32_t bytes_per_sample = is_float ? 4 : 2;
    const uint64_t data_bytes = static_cast<uint64_t>(frames) * channels * bytes_per_sample;
    // Checked in 64 bits, before the casts to 32. The margin leaves room for the header bytes that
    // the RIFF size counts on top of the samples.
    if (data_bytes > 0xFFFFFF00ull - 64)
        throw host_error(exit_code::failure, "too much audio for one WAV file");
    const uint32_t rate = static_cast<uint32_t>(std::lround(audio.sample_rate));

    std::vector<uint8_t> out;
    out.reserve(64);
    put_id(out, "RIFF");
    put32(out, 0); // filled in below
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    // The float format chunk is two bytes longer for its extension size, and a fact chunk with the
    // frame count follows it.
    put32(out, is_float ? 18 : 16);
    put16(out, is_float ? format_float : format_pcm);
    put16(out, static_cast<uint32_t>(channels));
    put32(out, rate);
    put32(out, static_cast<uint32_t>(rate * channels * bytes_per_sample));
    put16(out, static_cast<uint32_t>(channels * bytes_per_sample));
    put16(out, bytes_per_sample * 8);
    if (is_float) {
        put16(out, 0); // no extension
        put_id(out, "fact");
        put32(out, 4);
        put32(out, static_cast<uint32_t>(frames));
    }
    put_id(out, "data");
    // A sample takes 2 or 4 bytes, so this size is always even and the chunk needs no padding
    // byte.
    put32(out, static_cast<uint32_t>(data_bytes));
    // The RIFF size leaves out its own 8 bytes. The 16-bit header is 44 bytes, so it is 36 plus
    // the samples; with the 58 bytes of the float header it is 50 plus the samples.
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8 + data_bytes);
    for (int i = 0; i < 4; ++i) out[4 + i] = (riff >> (8 * i)) & 0xFF;
    return out;
}

static_assert(std::endian::native == std::endian::little, "WAV samples are written in memory order");

// The interleaved samples of frames [from, from + count) into out, which
// holds exactly that many (at any alignment: the float header is 58 bytes).
void encode_samples(const audio_buffer& audio, wav_format format, size_t from, size_t count, uint8_t* out) {
    const size_t channels = audio.channels.size();
    if (format == wav_format::float32) {
        // Goes through one channel at a time and steps over the others in the output: with two
        // channels, frame 3 of channel 1 is sample 7, at byte 28.
        for (size_t c = 0; c < channels; ++c) {
            const float* in = audio.channels[c].data() + from;
            for (size_t i = 0; i < count; ++i) memcpy(out + (i * channels + c) * 4, &in[i], 4);
        }
        return;
    }
    for (size_t c = 0; c < channels; ++c) {
        const float* in = audio.channels[c].data() + from;
        for (size_t i = 0; i < count; ++i) {
            const float s = in[i];
            // NaN has to be caught by itself: clamp would pass it on, and lround has no defined
            // result for it.
            const float clipped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
            // Full scale is 32767 both ways, so -1 becomes -32767 and -32768 is never written. The
            // reader divides by 32768, so a 1.0 comes back as about 0.99997.
            const auto v = static_cast<int16_t>(std::lround(clipped * 32767.0f));
            memcpy(out + (i * channels + c) * 2, &v, 2);
        }
    }
}

size_t sample_bytes(wav_format format) {
    return format == wav_format::float32 ? 4 : 2;
}

} // namespace

std::vector<uint8_t> encode_wav(const audio_buffer& audio, wav_format format) {
    // The header comes first because it rejects buffers that encode_samples cannot handle.
    std::vector<uint8_t> out = wav_header(audio, format);
    const size_t header = out.size();
    out.resize(header + audio.frames() * audio.channels.size() * sample_bytes(format));
    encode_samples(audio, format, 0, audio.frames(), out.data() + header);
    return out;
}

void write_wav(const std::string& path, const audio_buffer& audio, wav_format format) {
    // Made before the file is opened, so a buffer that does not fit a WAV file fails without
    // touching the path.
    const std::vector<uint8_t> header = wav_header(audio, format);
    try {
        qv::tools::replacing_file file(path);
        file.write(header.data(), header.size());
        // Large pieces: few calls, and a buffer far smaller than the audio.
        constexpr size_t block_frames = size_t(1) << 18;
        // A stereo float block is 262144 * 2 * 4 bytes, or 2 MiB. The buffer is reused, and the
        // last piece fills only its start: 300000 frames go out as 262144 and then 37856.
        std::vector<uint8_t> block(block_frames * audio.channels.size() * sample_bytes(format));
        for (size_t from = 0; from < audio.frames(); from += block_frames) {
            const size_t n = std::min(block_frames, audio.frames() - from);
            encode_samples(audio, format, from, n, block.data());
            file.write(block.data(), n * audio.channels.size() * sample_bytes(format));
        }
        // Reached only when no write has thrown; until then the file does not take the place of
        // the old one.
        file.commit();
    } catch (const qv::tools::file_write_error& e) {
        throw host_error(exit_code::failure, e.what());
    }
}

audio_buffer decode_wav(const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) bad("no RIFF WAVE header");
    uint32_t tag = 0, channels = 0, rate = 0, bits = 0, block_align = 0;
    bool have_fmt = false;
    // at never exceeds n when this test runs, so the unsigned subtraction cannot wrap. Fewer than
    // 8 bytes left cannot hold a chunk header and end the walk.
    for (size_t at = 12; n - at >= 8;) {
        const uint8_t* chunk = p + at;
        const uint32_t len = get32(chunk + 4);
        at += 8;
        // Compared with what is left, not by adding to at, so a huge length cannot overflow the
        // sum.
        if (len > n - at) bad("a chunk runs past the end of the file");
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) bad("the format chunk is too short");
            tag = get16(p + at);
            channels = get16(p + at + 2);
            rate = get32(p + at + 4);
            block_align = get16(p + at + 12);
            bits = get16(p + at + 14);
            // The extensible tag does not say how samples are stored; the tag inside the
            // sub-format replaces it and goes through the same checks below.
            if (tag == format_extensible) {
                if (len < 40) bad("the extensible format chunk is too short");
                tag = get16(p + at + 24); // the sub-format's first two bytes
            }
            have_fmt = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt) bad("the data chunk comes before the format chunk");
            const bool pcm = tag == format_pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool flt = tag == format_float && (bits == 32 || bits == 64);
            if (!pcm && !flt)
                bad("sample format " + std::to_string(tag) + "/" + std::to_string(bits) + " bits");
            const uint32_t width = bits / 8;
            // Also keeps the division below from being by zero: there is at least one channel and
            // width is at least 1.
            if (channels == 0 || block_align != channels * width) bad("the channel layout is inconsistent");
            if (rate == 0) bad("the sample rate is 0");
            audio_buffer audio;
            audio.sample_rate = rate;
            // Bytes after the last whole frame are dropped: 10 bytes of 16-bit stereo give 2
            // frames.
            const size_t frames = len / block_align;
            audio.channels.assign(channels, std::vector<float>(frames));
            const uint8_t* s = p + at;
            for (size_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < channels; ++c, s += width) {
                    float v;
                    if (flt && bits == 32) {
                        memcpy(&v, s, 4);
                    } else if (flt) {
                        double d;
                        memcpy(&d, s, 8);
                        v = static_cast<float>(d);
                    } else if (bits == 8) {
                        // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255
                        // gives 127/128.
                        v = (s[0] - 128) / 128.0f;
                    } else if (bits == 16) {
                        v = static_cast<int16_t>(get16(s)) / 32768.0f;
                    } else if (bits == 24) {
                        // The three bytes go to the top of the word so that their sign bit becomes
                        // its sign bit; the shift below brings the value down with its sign. Bytes
                        // 00 00 80 become -8388608, which is -1.
                        int32_t x = static_cast<int32_t>((s[0] << 8) | (s[1] << 16) |
                                                         (static_cast<uint32_t>(s[2]) << 24));
                        v = static_cast<float>((x >> 8) / 8388608.0);
                    } else {
                        v = static_cast<float>(static_cast<int32_t>(get32(s)) / 2147483648.0);
                    }
                    audio.channels[c][i] = v;
                }
            return audio;
        }
        // For an odd last chunk without its padding byte this lands one past n, which the next
        // line catches before n - at could wrap.
        at += len + (len & 1); // chunks are padded to even sizes
        if (at > n) break;
    }
    bad(have_fmt ? "no data chunk" : "no format chunk");
}

audio_buffer read_wav(const std::string& path) {
    std::ifstream in(qv::utf8_path(path), std::ios::binary);
    if (!in) throw host_error(exit_code::failure, "cannot open WAV file '" + path + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return decode_wav(bytes);
    } catch (const host_error& e) {
        // Keeps the exit code and puts the path in front, which decode_wav does not know.
        throw host_error(e.code(), path + ": " + e.what());
    }
}

} // namespace qvhost
