#include "png_fixture.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace qv::test {

namespace {

void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void no_flush(png_structp) {}

bytes write(int width, int height, int colour_type, int bit_depth, const bytes& samples, const bytes* palette,
            const bytes* alpha) {
    bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    if (palette) {
        for (size_t i = 0; i + 2 < palette->size(); i += 3)
            pal.push_back(png_color{(*palette)[i], (*palette)[i + 1], (*palette)[i + 2]});
        png_set_PLTE(png, info, pal.data(), int(pal.size()));
        if (alpha && !alpha->empty())
            png_set_tRNS(png, info, const_cast<png_bytep>(alpha->data()), int(alpha->size()), nullptr);
    }
    size_t stride = samples.size() / size_t(height);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(samples.data() + size_t(y) * stride);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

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

} // namespace

bytes make_png(int width, int height, int colour_type, int bit_depth, const bytes& samples) {
    return write(width, height, colour_type, bit_depth, samples, nullptr, nullptr);
}

bytes make_palette_png(int width, int height, const bytes& rgb_palette, const bytes& alpha, const bytes& indices) {
    return write(width, height, PNG_COLOR_TYPE_PALETTE, 8, indices, &rgb_palette, &alpha);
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
