#pragma once
// PNG files made for the tests (with zlib, not with the PNG reader's own
// library), in the forms skins use and the broken forms they must survive.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

using bytes = std::vector<uint8_t>;

// The colour types as PNG numbers them.
enum : int { png_grey = 0, png_rgb = 2, png_palette = 3, png_grey_alpha = 4, png_rgba = 6 };

// samples: row-major, channels per pixel by colour type,
// 8 or 16 bits (16: two bytes a sample, high byte first).
bytes make_png(int width, int height, int colour_type, int bit_depth, const bytes& samples);
// A palette image: indices into the RGB palette, with alpha of the first
// entries (tRNS) when given.
bytes make_palette_png(int width, int height, const bytes& rgb_palette, const bytes& alpha, const bytes& indices);
// Only a signature, a header claiming this size and an end chunk.
bytes make_header_only_png(uint32_t width, uint32_t height);

} // namespace qv::test
