#pragma once
// PNG through the system's imaging component (WIC), for the Windows forms
// of the PNG reader and writer (png_codec.h, panel/png_images.h), which
// libpng serves on Linux. Pixels come as libpng's expand and strip-16
// transforms give them, so both forms convert the same samples the same
// way: palettes, low bit depths and transparency keys expanded, 16-bit
// samples cut to their high byte. No header of the system here. Any thread
// (each call starts COM on it when nobody has).

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::gui::wic {

struct png_samples {
    int width = 0;
    int height = 0;
    int channels = 0; // 1 grey, 3 RGB, 4 RGB and alpha (opacity); 8 bits each
    std::vector<uint8_t> samples; // rows top first, unpadded
};

// False, with the reason, for data the PNG decoder refuses.
bool decode_png(const uint8_t* data, size_t size, png_samples& out, CString* why = nullptr);
// From grey (1 channel) or RGBA (4 channels, alpha as opacity) samples.
bool encode_png(int width, int height, int channels, const uint8_t* samples, std::vector<uint8_t>& out);

} // namespace qv::gui::wic
