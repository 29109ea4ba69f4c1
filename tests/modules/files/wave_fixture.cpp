/*
 * Builds WAV images in memory from a description of their fields and puts them on disk in folders
 * that vanish after the test. A layout is made first, may be given a loop, and is then turned into
 * bytes, with sample data prepared separately from 16-bit or float values. Header fields are
 * written as the layout states them, without checks, so a test can also make files whose header
 * disagrees with their data.
 */
#include "wave_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
void put16_le(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
// The low half goes first, so 60 becomes 3C 00 00 00.
void put32_le(std::vector<uint8_t>& v, uint32_t x) {
    put16_le(v, x & 0xFFFF);
    put16_le(v, x >> 16);
}
void put_id(std::vector<uint8_t>& v, const char* id) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(id[i]));
}
} // namespace

wave_layout make_wave(uint16_t tag, uint16_t channels, uint16_t bits, std::vector<uint8_t> data) {
    wave_layout s;
    s.tag = tag;
    s.channels = channels;
    s.bits = bits;
    s.data = std::move(data);
    return s;
}

wave_layout looped(wave_layout s, uint32_t start, uint32_t end) {
    s.loop = true;
    s.loop_start = start;
    s.loop_end = end;
    return s;
}

std::vector<uint8_t> wave_bytes(const wave_layout& s) {
    std::vector<uint8_t> body;
    put_id(body, "WAVE");
    put_id(body, "fmt ");
    put32_le(body, s.fmt_size);
    std::vector<uint8_t> fmt;
    put16_le(fmt, s.tag);
    put16_le(fmt, s.channels);
    put32_le(fmt, s.rate);
    put32_le(fmt, s.rate * s.channels * s.bits / 8);
    put16_le(fmt, s.channels * s.bits / 8);
    put16_le(fmt, s.bits);
    // A larger format size is filled up with zeros and a smaller one cuts the fields off, so the
    // chunk always holds as many bytes as it announces.
    fmt.resize(s.fmt_size, 0);
    body.insert(body.end(), fmt.begin(), fmt.end());
    // RIFF chunks start at even offsets. The padding byte is not counted in the chunk's size.
    if (s.fmt_size & 1) body.push_back(0);
    if (s.loop) {
        put_id(body, "smpl");
        put32_le(body, 60);
        // 36 bytes of fixed fields and one loop record of 24. The loop count is at offset 28, and
        // the record's start and end are at 36 + 8 = 44 and 36 + 12 = 48.
        std::vector<uint8_t> smpl(60, 0);
        smpl[28] = 1; // one loop record
        for (int i = 0; i < 4; ++i) {
            smpl[44 + i] = static_cast<uint8_t>(s.loop_start >> (8 * i));
            smpl[48 + i] = static_cast<uint8_t>(s.loop_end >> (8 * i));
        }
        body.insert(body.end(), smpl.begin(), smpl.end());
    }
    put_id(body, "data");
    // A negative size means the real one. Another value changes only the announced number, while
    // the data and the RIFF size below stay as they are.
    put32_le(body,
             static_cast<uint32_t>(s.data_size < 0 ? static_cast<int64_t>(s.data.size()) : s.data_size));
    body.insert(body.end(), s.data.begin(), s.data.end());
    std::vector<uint8_t> out;
    put_id(out, "RIFF");
    // Counts all that follows this field: with a 16-byte format and 4 data bytes, 4 + 24 + 12 = 40
    // in a file of 48.
    put32_le(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> v;
    for (int16_t x : samples) put16_le(v, static_cast<uint16_t>(x));
    return v;
}

std::vector<uint8_t> float32(const std::vector<float>& samples) {
    std::vector<uint8_t> v(samples.size() * 4);
    // Copies the floats in the machine's own byte order, which is the order of a WAV file on a
    // little-endian machine.
    std::memcpy(v.data(), samples.data(), v.size());
    return v;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of the statement, so the file can be opened as
    // soon as this returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

temp_folder::temp_folder(const std::string& tag) {
    // The serial number separates folders of one process, even with the same tag, and the process
    // id separates processes.
    static int serial = 0;
    path = (std::filesystem::temp_directory_path() /
            ("qv_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial)))
               .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

temp_folder::~temp_folder() {
    std::error_code ec;
    // The form with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(path, ec);
}
