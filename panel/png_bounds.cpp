/*
 * Judges a PNG's size against pixel, side and byte limits, and words the reason when it is too
 * large. An empty string means no limit was found exceeded. The header check needs only the first
 * bytes of the data, so it can run before decoding.
 */
#include "panel/png_bounds.h"

#include "framework/input_bounds.h"
#include "panel/png_images.h"

#include <algorithm>
#include <cstring>

bool png_beyond_pixel_bounds(uint32_t width, uint32_t height) {
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    return width > uint32_t(png_max_extent) || height > uint32_t(png_max_extent) ||
           uint64_t(width) * height > qv::max_picture_pixels;
}

CString png_bounds_problem(uint32_t width, uint32_t height, size_t decoded_row_bytes, bool grey) {
    const uint64_t count = uint64_t(width) * height;
    if (count > qv::max_picture_pixels)
        return CString::Formatted("%u x %u pixels, above the limit of %llu pixels", unsigned(width),
                                  unsigned(height), static_cast<unsigned long long>(qv::max_picture_pixels));
    if (width > uint32_t(png_max_extent) || height > uint32_t(png_max_extent))
        return CString::Formatted("%u x %u pixels, above the limit of %d pixels a side", unsigned(width),
                                  unsigned(height), png_max_extent);
    // Takes the larger of the decoder's rows and the finished picture. For 100 x 50 with 300-byte
    // rows, that is 15000 against 20000 in colour, or against 5004 in grey.
    const uint64_t decoded = std::max<uint64_t>(uint64_t(decoded_row_bytes) * height, grey ? count + 4 : count * 4);
    if (decoded > qv::max_picture_decoded_bytes)
        return CString::Formatted("%llu bytes once decoded, above the limit of %llu bytes",
                                  static_cast<unsigned long long>(decoded),
                                  static_cast<unsigned long long>(qv::max_picture_decoded_bytes));
    return CString();
}

// The signature, then the first chunk, "IHDR", with width and height.
CString png_announced_beyond_bounds(const uint8_t* head, size_t n) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes reach just past the height; testing n first keeps the reads inside the data.
    if (n < 24 || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return {};
    auto be32 = [head](size_t at) {
        // Widened before shifting, as a byte of 128 or more would reach an int's sign bit.
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    const uint32_t width = be32(16), height = be32(20);
    return png_beyond_pixel_bounds(width, height) ? png_bounds_problem(width, height, 0, false) : CString();
}
