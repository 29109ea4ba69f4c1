// The layer's PNG reading and writing through the imaging component.

#include "framework/gui/png_codec.h"

#include "framework/CFile.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/win32/wic_png.h"
#include "framework/input_file.h"

#include <cstdio>

namespace qv::gui {

namespace {

// Packs pixel i (an index of pixels, not bytes) as alpha, red, green, blue from the high byte
// down. Grey is repeated in all three colours, so a sample of 0x80 gives 0xFF808080; without an
// alpha channel the pixel is opaque.
uint32_t codec_pixel(const wic::png_samples& s, size_t i) {
    const uint8_t* p = &s.samples[i * size_t(s.channels)];
    if (s.channels == 1) return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    const uint32_t a = s.channels == 4 ? p[3] : 0xFF;
    return a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool codec_write_file(const std::vector<unsigned char>& bytes, const CString& path) {
    CFile f;
    if (!f.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
    try {
        f.Write(bytes.data(), bytes.size());
        // Closed inside the try, so an error that shows only at closing also counts as a failed
        // write.
        f.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

} // namespace

// The extent is checked before out is touched, so a refused picture leaves out as it was.
bool decode_png(const unsigned char* data, size_t size, rgba_image& out) {
    wic::png_samples s;
    if (!wic::decode_png(data, size, s) || !extent_ok(s.width, s.height)) return false;
    out.width = s.width;
    out.height = s.height;
    out.pixels.resize(size_t(s.width) * s.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = codec_pixel(s, i);
    return true;
}

bool read_png_file(const CString& path, rgba_image& out) {
    uint64_t size = 0;
    std::FILE* f = open_input_stream(path, nullptr, &size);
    if (!f) return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    // A file that yields fewer bytes than its size promised is refused rather than decoded in
    // part.
    const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    return read && decode_png(bytes.data(), bytes.size(), out);
}

// The pixel count must match the extent exactly, as the encoder reads width * height pixels from a
// bare pointer.
bool encode_png(const rgba_image& image, std::vector<unsigned char>& out) {
    if (!extent_ok(image.width, image.height) || image.pixels.size() != size_t(image.width) * image.height) return false;
    std::vector<uint8_t> rgba(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        // Shifts, not a memory copy, put the bytes in RGBA order whatever the machine's byte
        // order.
        rgba[i * 4] = uint8_t(p >> 16), rgba[i * 4 + 1] = uint8_t(p >> 8), rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    return wic::encode_png(image.width, image.height, 4, rgba.data(), out);
}

bool write_png_file(const CBitmap& bitmap, const CString& path) {
    if (bitmap.IsEmpty()) return false;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = bitmap.GetPixel(x, y);
            uint8_t* d = &rgba[(size_t(y) * w + x) * 4];
            // The bitmap's high byte is not taken as opacity: the file is written fully opaque.
            d[0] = uint8_t(p >> 16), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p), d[3] = 0xFF;
        }
    std::vector<unsigned char> bytes;
    // The file is opened only once the encoding has succeeded, so a failed encoding leaves a file
    // already at path untouched.
    return wic::encode_png(w, h, 4, rgba.data(), bytes) && codec_write_file(bytes, path);
}

} // namespace qv::gui
