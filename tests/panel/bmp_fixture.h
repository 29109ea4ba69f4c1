#pragma once
// BMP files made for the tests, in the forms skin folders hold.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct bmp_form {
    int width = 1, height = 1;
    int bits = 24;
    bool top_down = false;
    uint32_t header_size = 40; // 12 the core form, 108 a later one
    uint32_t compression = 0;  // 3: bit fields (red, green, blue masks)
    std::vector<uint32_t> palette; // R<<16 | G<<8 | B
    // Top row first: palette indices, or R<<16 | G<<8 | B.
    std::vector<uint32_t> samples;
};

std::vector<uint8_t> make_bmp(const bmp_form& form);
// Offsets into what make_bmp writes (an info header).
constexpr size_t bmp_pixel_offset_at = 10, bmp_header_size_at = 14, bmp_width_at = 18, bmp_height_at = 22,
                 bmp_planes_at = 26, bmp_bits_at = 28, bmp_compression_at = 30, bmp_colours_at = 46;
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v);
void write_bytes(const std::string& path, const std::vector<uint8_t>& b);

} // namespace qv::test
