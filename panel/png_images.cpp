#include "panel/png_images.h"

#include "framework/CFile.h"
#include "framework/os.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Strip 16-bit, packing, expand, invert alpha, BGR.
constexpr int read_transforms = PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND |
                                PNG_TRANSFORM_INVERT_ALPHA | PNG_TRANSFORM_BGR;
constexpr int write_transforms = PNG_TRANSFORM_BGR | PNG_TRANSFORM_INVERT_ALPHA;
// No ancillary chunk of a skin image needs more.
constexpr png_alloc_size_t chunk_limit = 1u << 20;

void quiet(png_structp, png_const_charp) {}
void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct memory_source {
    const uint8_t* data;
    size_t length;
    size_t at;
};

void read_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* s = static_cast<memory_source*>(png_get_io_ptr(png));
    if (count > s->length - s->at) png_error(png, "read beyond the block");
    std::memcpy(out, s->data + s->at, count);
    s->at += count;
}

int bytes_per_pixel(int colour_type) {
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
    }
}

struct decoded {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1;
    png_bytepp rows = nullptr; // owned by the read structure
};

// Only plain data in this frame: libpng leaves it by a long jump.
bool decode(png_structp png, png_infop info, decoded& d) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, png_max_extent, png_max_extent);
    png_set_chunk_malloc_max(png, chunk_limit);
    png_read_png(png, info, read_transforms, nullptr);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colour_type = png_get_color_type(png, info);
    d.rows = png_get_rows(png, info);
    int bpp = bytes_per_pixel(d.colour_type);
    // What the row conversion reads must be what libpng made.
    return d.rows && bpp && png_get_bit_depth(png, info) == 8 && png_get_rowbytes(png, info) >= size_t(bpp) * d.width;
}

int read_with(void (*source)(png_structp, png_infop, void*), void* arg, int& width, int& height,
              std::vector<uint8_t>& pixels, bool grey) {
    pixels.clear();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    source(png, info, arg);
    decoded d;
    int answer = 0;
    if (decode(png, info, d)) {
        size_t count = size_t(d.width) * size_t(d.height);
        if (d.width && count / d.width == d.height) { // cannot overflow under the limits; checked all the same
            width = int(d.width);
            height = int(d.height);
            try {
                pixels.resize(grey ? count + 4 : count * 4);
                png_rows_to_pixels(d.rows, width, height, d.colour_type, pixels.data(), grey);
            } catch (const std::bad_alloc&) {
                pixels.clear();
                answer = 1;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return answer;
}

void from_memory(png_structp png, png_infop, void* arg) { png_set_read_fn(png, arg, read_memory); }
void from_file(png_structp png, png_infop, void* arg) { png_init_io(png, static_cast<FILE*>(arg)); }

void write_file_object(png_structp png, png_bytep data, png_size_t count) {
    try {
        static_cast<CFile*>(png_get_io_ptr(png))->Write(data, count);
    } catch (...) {
        png_error(png, "write failed"); // no exception crosses libpng
    }
}
void flush_nothing(png_structp) {}

bool encode(png_structp png, png_infop info, int width, int height, const uint8_t* pixels, bool grey,
            png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    size_t stride = size_t(width) * (grey ? 1 : 4);
    for (int i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels + size_t(i) * stride);
    png_set_rows(png, info, rows);
    png_write_png(png, info, grey ? PNG_TRANSFORM_IDENTITY : write_transforms, nullptr);
    return true;
}

int write_with(void (*sink)(png_structp, void*), void* arg, int width, int height, const uint8_t* pixels, bool grey) {
    if (!pixels || width < 1 || height < 1 || width > png_max_extent || height > png_max_extent) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    sink(png, arg);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    encode(png, info, width, height, pixels, grey, rows.data());
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

void png_rows_to_pixels(const uint8_t* const* rows, int width, int height, int colour_type, uint8_t* out, bool grey) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* r = rows[y];
        uint8_t* o = out + size_t(y) * size_t(width) * (grey ? 1 : 4);
        for (int x = 0; x < width; ++x) {
            uint8_t b = 0, g = 0, red = 0, t = 0, value = 0; // t: 255 - alpha
            switch (colour_type) {
            case PNG_COLOR_TYPE_GRAY: b = g = red = value = r[x]; break;
            case PNG_COLOR_TYPE_RGB:
                b = r[3 * x], g = r[3 * x + 1], red = r[3 * x + 2];
                value = b; // a grey reading of colour takes the blue
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                b = r[4 * x], g = r[4 * x + 1], red = r[4 * x + 2], t = r[4 * x + 3];
                value = g;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                b = g = red = value = r[2 * x];
                t = r[2 * x + 1];
                break;
            default: break;
            }
            if (grey) {
                o[x] = value;
                continue;
            }
            uint8_t* p = o + 4 * size_t(x);
            p[0] = b, p[1] = g, p[2] = red, p[3] = t;
        }
    }
}

int png_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint8_t>& pixels,
                    bool grey) {
    if (!data) {
        pixels.clear();
        return 0;
    }
    memory_source s{static_cast<const uint8_t*>(data), length, 0};
    return read_with(from_memory, &s, width, height, pixels, grey);
}

int png_read_file(const CString& path, int& width, int& height, std::vector<uint8_t>& pixels, bool grey) {
    pixels.clear();
    FILE* f = std::fopen(qv::native_path(path).c_str(), "rb");
    if (!f) return 0;
    int answer = read_with(from_file, f, width, height, pixels, grey);
    std::fclose(f);
    return answer;
}

namespace {
void to_file_object(png_structp png, void* arg) { png_set_write_fn(png, arg, write_file_object, flush_nothing); }
void to_file(png_structp png, void* arg) { png_init_io(png, static_cast<FILE*>(arg)); }
} // namespace

int png_write_stream(CFile& file, int width, int height, const uint8_t* pixels, bool grey) {
    return write_with(to_file_object, &file, width, height, pixels, grey);
}

int png_write_file(const CString& path, int width, int height, const uint8_t* pixels, bool grey) {
    FILE* f = std::fopen(qv::native_path(path).c_str(), "wb");
    if (!f) return 0;
    write_with(to_file, f, width, height, pixels, grey);
    std::fclose(f);
    return 0;
}
