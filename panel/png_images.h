#pragma once
// Whole PNG images for skins: decoded into the skin pixel formats, and
// encoded back for the patch tool. Colour pixels are 32-bit values
// T<<24 | R<<16 | G<<8 | B (T the transparency, 255 minus the PNG alpha),
// stored little-endian; grey pixels are bytes. Rows top first, unpadded.
// PNG data from outside is untrusted: images beyond 8192 pixels a side or
// beyond the picture bounds of framework/input_bounds.h (refused on their
// header, before anything is decoded), oversized chunks and broken or
// truncated data give no pixels. UI thread only.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFile;
namespace qv {
struct file_refusal;
}

constexpr int png_max_extent = 8192;

// The readers answer 0, also on failure (then pixels is empty), and 1 when
// the pixel buffer cannot be allocated. A colour buffer has width x height
// x 4 bytes, a grey one width x height + 4. *why (when given) says why
// there are no pixels: the file refused (missing, not a regular file), the
// picture too large, or not decoded; the memory reader leaves its path
// empty.
int png_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint8_t>& pixels,
                    bool grey, qv::file_refusal* why = nullptr);
int png_read_file(const CString& path, int& width, int& height, std::vector<uint8_t>& pixels, bool grey,
                  qv::file_refusal* why = nullptr);

// The writers answer 0; a failure leaves an incomplete file. Colour
// buffers become RGB with alpha, grey ones grey, 8 bits a sample.
int png_write_stream(CFile& file, int width, int height, const uint8_t* pixels, bool grey);
int png_write_file(const CString& path, int width, int height, const uint8_t* pixels, bool grey);

// One decoded row set into the buffer (width x height of the output format)
// by the colour type after the read transforms (0 grey, 2 RGB, 4 grey with
// alpha, 6 RGB with alpha; samples in B, G, R, 255 - A order).
void png_rows_to_pixels(const uint8_t* const* rows, int width, int height, int colour_type, uint8_t* out, bool grey);
