// Skin pictures through the layer's imaging component: the same pixels as
// libpng's reader gives (see png_images.h), from samples the component
// decodes as libpng's transforms would.

#include "panel/png_images.h"

#include "framework/CFile.h"
#include "framework/gui/win32/wic_png.h"
#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "panel/png_bounds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A PNG file larger than this holds no picture within the bounds, even
// uncompressed.
constexpr uint64_t png_file_limit = 2 * qv::max_picture_decoded_bytes;

int png_refuse(qv::file_refusal* why, qv::file_refusal::reason r, const CString& detail) {
    if (why) *why = {r, why->path, detail};
    return 0;
}

uint32_t png_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The most pixel data libpng takes for a picture: its rows with their
// filter bytes and what compression adds at worst, or the chunk limit when
// that is more.
uint64_t png_pixel_data_limit(const uint8_t* header) {
    static const int channels_of_type[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint32_t width = png_be32(header), height = png_be32(header + 4);
    const int depth = header[8], type = header[9] <= 6 ? header[9] : 1, interlaced = header[12] != 0;
    const uint64_t row = uint64_t(width) * std::max(channels_of_type[type], 1) * (depth > 8 ? 2 : 1) + 1 +
                         (interlaced ? 6 : 0);
    const uint64_t rows = row * height;
    const uint64_t most = std::min<uint64_t>(rows + 6 + 5 * (rows / std::min<uint64_t>(row, 32566) + 1), 0x7FFFFFFF);
    return std::max<uint64_t>(most, png_chunk_limit);
}

// Whether libpng would reach the pixels: the signature and the header, then
// chunks named in letters up to the first IDAT, whose length the picture
// could need. It reads that far before it decodes a row, so it tells a
// failure after it as damage in the pixels, one before it as no PNG
// picture; the imaging component reads at its own times.
bool png_reaches_pixels(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < 33 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    for (size_t at = 8; at + 8 <= size;) {
        for (size_t i = at + 4; i < at + 8; ++i)
            if (!std::isalpha(data[i])) return false;
        const uint64_t length = png_be32(data + at);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) return length <= png_pixel_data_limit(data + 16);
        if (length + 12 > size - at) return false;
        at += size_t(length) + 12;
    }
    return false;
}

// The samples in libpng's order after its BGR and invert-alpha transforms.
int png_colour_type_of(qv::gui::wic::png_samples& s) {
    if (s.channels == 1) return 0;
    for (size_t i = 0; i < s.samples.size(); i += size_t(s.channels)) {
        std::swap(s.samples[i], s.samples[i + 2]);
        if (s.channels == 4) s.samples[i + 3] = uint8_t(255 - s.samples[i + 3]);
    }
    return s.channels == 3 ? 2 : 6;
}

int png_decode(const uint8_t* data, size_t length, int& width, int& height, std::vector<uint8_t>& pixels, bool grey,
               qv::file_refusal* why) {
    qv::gui::wic::png_samples s;
    CString reason;
    try {
        if (!qv::gui::wic::decode_png(data, length, s, &reason))
            return png_refuse(why, qv::file_refusal::unusable,
                              (png_reaches_pixels(data, length) ? "damaged (" : "not a PNG picture, or damaged (") +
                                  reason + ")");
        const CString beyond = png_bounds_problem(uint32_t(s.width), uint32_t(s.height),
                                                  size_t(s.width) * size_t(s.channels), grey);
        if (!beyond.IsEmpty()) return png_refuse(why, qv::file_refusal::too_large, beyond);
        const int colour_type = png_colour_type_of(s);
        const size_t count = size_t(s.width) * size_t(s.height);
        pixels.resize(grey ? count + 4 : count * 4);
        std::vector<const uint8_t*> rows(size_t(s.height));
        for (int y = 0; y < s.height; ++y) rows[size_t(y)] = &s.samples[size_t(y) * s.width * s.channels];
        png_rows_to_pixels(rows.data(), s.width, s.height, colour_type, pixels.data(), grey);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        png_refuse(why, qv::file_refusal::unusable, "cannot be decoded (out of memory)");
        return 1;
    }
    width = s.width;
    height = s.height;
    return 0;
}

// Skin pixels (B, G, R, 255 - alpha) or grey bytes as the encoder's samples.
std::vector<uint8_t> png_samples_of(int width, int height, const uint8_t* pixels, bool grey) {
    const size_t count = size_t(width) * size_t(height);
    if (grey) return std::vector<uint8_t>(pixels, pixels + count);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * 4;
        uint8_t* o = &rgba[i * 4];
        o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = uint8_t(255 - p[3]);
    }
    return rgba;
}

} // namespace

int png_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint8_t>& pixels,
                    bool grey, qv::file_refusal* why) {
    if (why) *why = {};
    pixels.clear();
    if (!data) return png_refuse(why, qv::file_refusal::unusable, "no PNG data");
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (const CString beyond = png_announced_beyond_bounds(bytes, length); !beyond.IsEmpty())
        return png_refuse(why, qv::file_refusal::too_large, beyond);
    return png_decode(bytes, length, width, height, pixels, grey, why);
}

int png_read_file(const CString& path, int& width, int& height, std::vector<uint8_t>& pixels, bool grey,
                  qv::file_refusal* why) {
    pixels.clear();
    qv::file_refusal refused;
    uint64_t size = 0;
    std::FILE* f = qv::open_input_stream(path, &refused, &size);
    if (why) *why = refused;
    if (!f) return 0;
    if (why) why->path = path;
    if (size > png_file_limit) {
        std::fclose(f);
        if (why) *why = qv::file_refusal::too_large_file(path, size, png_file_limit);
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!read) return png_refuse(why, qv::file_refusal::unreadable, {});
    const CString beyond = png_announced_beyond_bounds(bytes.data(), bytes.size());
    if (!beyond.IsEmpty()) return png_refuse(why, qv::file_refusal::too_large, beyond);
    return png_decode(bytes.data(), bytes.size(), width, height, pixels, grey, why);
}

int png_write_stream(CFile& file, int width, int height, const uint8_t* pixels, bool grey) {
    if (!pixels || width < 1 || height < 1 || width > png_max_extent || height > png_max_extent) return 0;
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t> samples = png_samples_of(width, height, pixels, grey);
    if (!qv::gui::wic::encode_png(width, height, grey ? 1 : 4, samples.data(), bytes)) return 0;
    try {
        file.Write(bytes.data(), bytes.size());
    } catch (const CFileException&) {
    }
    return 0;
}

int png_write_file(const CString& path, int width, int height, const uint8_t* pixels, bool grey) {
    CFile f;
    if (!f.Open(path, CFile::modeCreate | CFile::modeWrite)) return 0;
    png_write_stream(f, width, height, pixels, grey);
    try {
        f.Close();
    } catch (const CFileException&) {
    }
    return 0;
}
