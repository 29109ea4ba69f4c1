#pragma once
// Whole-image PNG reading and writing for the layer's own needs: pictures
// of the resource table and snapshots of windows.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitmap;

namespace qv::gui {

// Top row first, pixels 0xAARRGGBB with A = 255 opaque.
struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Fail on anything that is not a PNG of at most 16384 x 16384.
bool decode_png(const unsigned char* data, size_t size, rgba_image& out);
bool read_png_file(const CString& path, rgba_image& out);

// An RGBA PNG file in memory; false for an empty image.
bool encode_png(const rgba_image& image, std::vector<unsigned char>& out);

// Writes the bitmap's pixels as an opaque 8-bit RGB image.
bool write_png_file(const CBitmap& bitmap, const CString& path);

} // namespace qv::gui
