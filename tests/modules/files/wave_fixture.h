#pragma once
// WAV files for tests, made byte by byte: a "fmt " chunk of any tag, width
// and channel count, the data, and an optional "smpl" loop in frames.

#include <cstdint>
#include <string>
#include <vector>

struct wave_layout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::vector<uint8_t> data;
    bool loop = false;
    uint32_t loop_start = 0, loop_end = 0; // frames
    uint32_t fmt_size = 16;
    int64_t data_size = -1; // as the header says; -1: the data's own
};

// The common forms: tag 1 or 3, channels, bits, data.
wave_layout make_wave(uint16_t tag, uint16_t channels, uint16_t bits, std::vector<uint8_t> data);
// With a "smpl" loop.
wave_layout looped(wave_layout s, uint32_t start, uint32_t end);

std::vector<uint8_t> wave_bytes(const wave_layout& s);
// 16-bit samples, little-endian.
std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples);
std::vector<uint8_t> float32(const std::vector<float>& samples);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A folder of its own under the system's temporary folder, removed with it.
struct temp_folder {
    explicit temp_folder(const std::string& tag);
    ~temp_folder();
    std::string path;
};
