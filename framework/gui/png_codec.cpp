/*
 * Converts between PNG data and pixel arrays through libpng's simplified API. Both readers only
 * begin an image, from memory or from a file, and hand it to finish_read, which checks the extent,
 * decodes and releases it. The writers differ: one keeps alpha and encodes to memory, the other
 * packs a bitmap into RGB bytes and goes straight to a file.
 */
#include "framework/gui/png_codec.h"

#include "framework/gui/CBitmap.h"

#include <png.h>

#include <cstring>

namespace qv::gui {

namespace {

// Expects an image whose header has been read. out is assigned only after decoding succeeds, so a
// failed read leaves the caller's image as it was.
bool finish_read(png_image& img, rgba_image& out) {
    if (!extent_ok(int(img.width), int(img.height))) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_BGRA; // little-endian words 0xAARRGGBB
    std::vector<uint32_t> px(size_t(img.width) * img.height);
    // The stride counts components, one byte each in this format: a row of 10 pixels has a stride
    // of 40.
    if (!png_image_finish_read(&img, nullptr, px.data(), int(img.width * 4), nullptr)) {
        png_image_free(&img);
        return false;
    }
    out.width = int(img.width);
    out.height = int(img.height);
    out.pixels = std::move(px);
    return true;
}

} // namespace

bool decode_png(const unsigned char* data, size_t size, rgba_image& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&img, data, size)) return false;
    return finish_read(img, out);
}

bool read_png_file(const CString& path, rgba_image& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) return false;
    return finish_read(img, out);
}

bool encode_png(const rgba_image& image, std::vector<unsigned char>& out) {
    if (!extent_ok(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(image.width);
    img.height = png_uint_32(image.height);
    img.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second call writes the data and
    // sets size to the bytes used, to which out is then cut.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, image.pixels.data(), image.width * 4, nullptr)) return false;
    out.resize(size);
    bool ok = png_image_write_to_memory(&img, out.data(), &size, 0, image.pixels.data(), image.width * 4, nullptr) != 0;
    out.resize(ok ? size : 0);
    png_image_free(&img);
    return ok;
}

bool write_png_file(const CBitmap& bitmap, const CString& path) {
    if (bitmap.IsEmpty()) return false;
    int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = bitmap.GetPixel(x, y);
            // Three bytes per pixel with no row padding: at width 10, pixel (2, 1) starts at byte
            // 36.
            uint8_t* d = &rgb[(size_t(y) * w + x) * 3];
            d[0] = uint8_t(p >> 16);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p);
        }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&img, path, 0, rgb.data(), w * 3, nullptr);
    png_image_free(&img);
    return ok != 0;
}

} // namespace qv::gui
