/*
 * Assembles PNG files byte by byte, with zlib supplying only the compression and the checksums.
 * The two full-image makers go through write(), which puts the header, any palette, the packed
 * rows and the end mark out in file order, each framed by chunk(). The header-only maker skips the
 * pixel data, so a huge size costs no memory.
 */
#include "png_fixture.h"

#include <zlib.h>

#include <cstring>

namespace qv::test {

namespace {

// The length counts the data alone, while the checksum covers the type and the data, so start is
// taken after the length is out.
void chunk(bytes& out, const char* type, const bytes& data) {
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    be32(uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

void be32_into(bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The rows unfiltered (filter byte 0), compressed whole into one IDAT.
bytes write(int width, int height, int colour_type, int bit_depth, const bytes& samples, const bytes* palette,
            const bytes* alpha) {
    bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes ihdr;
    be32_into(ihdr, uint32_t(width));
    be32_into(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {uint8_t(bit_depth), uint8_t(colour_type), 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    if (palette) chunk(out, "PLTE", *palette);
    if (alpha && !alpha->empty()) chunk(out, "tRNS", *alpha);
    // Taken from the sample count, so packed depths need no bit arithmetic: one byte for a 4 x 1
    // picture at 2 bits gives a stride of 1. The height must not be zero.
    const size_t stride = samples.size() / size_t(height);
    bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + long(size_t(y) * stride), samples.begin() + long(size_t(y + 1) * stride));
    }
    uLongf packed_size = compressBound(uLong(raw.size()));
    bytes packed(packed_size);
    // packed_size goes in as the room available and comes back as the length used, hence the trim
    // below. A failure gives an empty file.
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
    packed.resize(packed_size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

} // namespace

bytes make_png(int width, int height, int colour_type, int bit_depth, const bytes& samples) {
    return write(width, height, colour_type, bit_depth, samples, nullptr, nullptr);
}

bytes make_palette_png(int width, int height, const bytes& rgb_palette, const bytes& alpha, const bytes& indices) {
    return write(width, height, png_palette, 8, indices, &rgb_palette, &alpha);
}

bytes make_header_only_png(uint32_t width, uint32_t height) {
    bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk(out, "IHDR", ihdr);
    chunk(out, "IEND", {});
    return out;
}

} // namespace qv::test
