/*
 * Builds BMP files in memory from a bmp_form, byte by byte, so that tests control each field.
 * make_bmp writes the file header, the info or core header, any masks, the palette and then the
 * rows that row_bytes packs, and it fills in the file size last. Everything is little-endian
 * whatever the host. put_u32 also lets tests overwrite single fields of a finished file.
 */
#include "bmp_fixture.h"

#include <fstream>

namespace qv::test {

namespace {

// Keeps the low 16 bits only; u32 relies on this to write its two halves.
void u16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void u32(std::vector<uint8_t>& b, uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

// Packs row y, counted from the top, and pads it with zeros to a multiple of 4 bytes: 9 pixels at
// 24 bits take 27 bytes and give a stride of 28.
std::vector<uint8_t> row_bytes(const bmp_form& s, int y) {
    size_t stride = (size_t(s.width) * s.bits + 31) / 32 * 4;
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x) {
        uint32_t v = s.samples[size_t(y) * s.width + x];
        switch (s.bits) {
        // The leftmost pixel is the highest bit of its byte.
        case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
        // The even pixel takes the high half of the byte, the odd one the low half.
        case 4: row[x / 2] |= uint8_t((v & 0xF) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = uint8_t(v); break;
        default: {
            size_t n = size_t(s.bits / 8);
            // Blue comes first in the file, and it is the low byte of the sample.
            row[n * x] = uint8_t(v);
            row[n * x + 1] = uint8_t(v >> 8);
            row[n * x + 2] = uint8_t(v >> 16);
            // Being nonzero, this byte shows up in the result if a reader mixes it into the
            // colour.
            if (n == 4) row[n * x + 3] = 0x5A; // unused by plain 32-bit images
        }
        }
    }
    return row;
}

} // namespace

std::vector<uint8_t> make_bmp(const bmp_form& s) {
    bool core = s.header_size == 12;
    // With a 40-byte header the masks follow it as 12 extra bytes; in a longer header the same
    // place, offset 54, lies inside the header.
    bool masks_after = s.compression == 3 && s.header_size == 40;
    size_t entry = core ? 3 : 4;
    // For a 40-byte header and 16 palette entries this is 14 + 40 + 64 = 118.
    uint32_t offset = uint32_t(14 + s.header_size + (masks_after ? 12 : 0) + s.palette.size() * entry);
    std::vector<uint8_t> b{'B', 'M'};
    u32(b, 0); // file size, set below
    u32(b, 0);
    u32(b, offset);
    u32(b, s.header_size);
    if (core) {
        u16(b, uint32_t(s.width));
        u16(b, uint32_t(s.height));
        u16(b, 1);
        u16(b, uint32_t(s.bits));
    } else {
        u32(b, uint32_t(s.width));
        // A negative height marks rows stored from the top.
        u32(b, uint32_t(s.top_down ? -s.height : s.height));
        u16(b, 1);
        u16(b, uint32_t(s.bits));
        u32(b, s.compression);
        u32(b, 0);
        u32(b, 2835);
        u32(b, 2835);
        u32(b, uint32_t(s.palette.size()));
        u32(b, 0);
        if (s.compression == 3) {
            u32(b, 0xFF0000);
            u32(b, 0xFF00);
            u32(b, 0xFF);
        }
        while (b.size() < 14 + s.header_size + (masks_after ? 12 : 0)) b.push_back(0);
    }
    for (uint32_t c : s.palette) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    // Unless top_down is set, the bottom row goes first.
    for (int i = 0; i < s.height; ++i) {
        std::vector<uint8_t> row = row_bytes(s, s.top_down ? i : s.height - 1 - i);
        b.insert(b.end(), row.begin(), row.end());
    }
    put_u32(b, 2, uint32_t(b.size()));
    return b;
}

// Overwrites in place without growing b, so b must already hold at + 4 bytes.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

} // namespace qv::test
