#pragma once
// What a PNG picture may be before anything decodes it: at most
// png_max_extent pixels a side and the picture bounds of
// framework/input_bounds.h, checked on its header. Shared by the PNG
// readers of every system. Any thread.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>

// The largest chunk a reader takes in, the pixels' but for pictures that
// need more: no ancillary chunk of a skin image needs more.
inline constexpr size_t png_chunk_limit = size_t(1) << 20;

bool png_beyond_pixel_bounds(uint32_t width, uint32_t height);
// Why a picture of that size is not decoded (decoded_row_bytes: a row as
// the decoder makes it), or empty.
CString png_bounds_problem(uint32_t width, uint32_t height, size_t decoded_row_bytes, bool grey);
// The size the header of PNG data announces, read before any decoder is
// asked, so a picture beyond the bounds costs nothing more: why it is
// beyond them, or empty (also for data that is no PNG).
CString png_announced_beyond_bounds(const uint8_t* head, size_t n);
