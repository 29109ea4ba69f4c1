/*
 * Decodes PNG data from memory or a file into skin pixel buffers, and encodes such buffers again,
 * all through libpng. Both readers check the announced size first and then share read_with, which
 * installs the byte source, reads the header, checks the decoded size and fetches the rows. The
 * writers share write_with in the same way, with a sink in place of the source. Errors leave
 * libpng by a long jump into read_header, read_rows or encode, so buffers with destructors belong
 * to the callers of those three.
 */
#include "panel/png_images.h"

#include "panel/png_bounds.h"

#include "framework/CFile.h"
#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "framework/os.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Undoes the skin layout while writing: the bytes 10, 20, 30, 0 go out as R 30, G 20, B 10 with
// alpha 255.
constexpr int write_transforms = PNG_TRANSFORM_BGR | PNG_TRANSFORM_INVERT_ALPHA;

void quiet(png_structp, png_const_charp) {}

// libpng's reason, kept for the refusal; plain data, as libpng leaves the
// frame by a long jump.
struct error_text {
    char text[160] = {};
};

void fail(png_structp png, png_const_charp message) {
    // The writers register no error_text, so the pointer is null for them and the message is
    // dropped.
    if (auto* e = static_cast<error_text*>(png_get_error_ptr(png)); e && message)
        std::snprintf(e->text, sizeof e->text, "%s", message);
    // An error handler must not return to libpng, so control goes to the setjmp armed last.
    png_longjmp(png, 1);
}

struct memory_source {
    const uint8_t* data;
    size_t length;
    size_t at;
};

void read_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* s = static_cast<memory_source*>(png_get_io_ptr(png));
    // at never passes length, so the subtraction cannot wrap as at + count could. With length 100
    // and at 90, a request for 10 bytes is served and one for 16 is an error.
    if (count > s->length - s->at) png_error(png, "read beyond the block");
    std::memcpy(out, s->data + s->at, count);
    s->at += count;
}

// Expects the colour type after the read transforms. Palette images have become RGB by then, and 0
// makes read_header refuse whatever else turns up.
int bytes_per_pixel(int colour_type) {
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
    }
}

struct header {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1;
    size_t rowbytes = 0; // after the transforms
    bool beyond = false; // beyond the pixel bounds: nothing more was asked of libpng
};

// Only plain data in these frames: libpng leaves them by a long jump.
// The header, with the transforms set; nothing of the image is read yet,
// and for a picture beyond the bounds not even a row is made.
bool read_header(png_structp png, png_infop info, header& h) {
    // Must come before the first libpng call that can fail. The jump target dies with this frame,
    // which is why read_rows arms its own.
    if (setjmp(png_jmpbuf(png))) return false;
    // The bounds are checked on the header, with their own message.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Set before png_read_info, which already takes in the chunks that stand ahead of the pixels.
    png_set_chunk_malloc_max(png, png_chunk_limit);
    png_read_info(png, info);
    h.width = png_get_image_width(png, info);
    h.height = png_get_image_height(png, info);
    if (png_beyond_pixel_bounds(h.width, h.height)) {
        h.beyond = true;
        return true;
    }
    // Together these bring every sample to 8 bits: 16-bit ones are cut, packed ones spread out,
    // palettes turned into RGB and transparency chunks into alpha. That leaves just the four
    // colour types bytes_per_pixel knows.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_bgr(png);
    png_set_invert_alpha(png);
    png_set_interlace_handling(png);
    // From here the getters describe the transformed rows, not the stored ones: an opaque palette
    // picture 10 pixels wide now reports RGB and 30 bytes a row.
    png_read_update_info(png, info);
    h.colour_type = png_get_color_type(png, info);
    h.rowbytes = png_get_rowbytes(png, info);
    const int bpp = bytes_per_pixel(h.colour_type);
    // What the row conversion reads must be what libpng makes.
    return bpp && png_get_bit_depth(png, info) == 8 && h.rowbytes >= size_t(bpp) * h.width;
}

// Kept apart from decode_image because a long jump over that frame would skip the destructors of
// its buffers.
bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// The image into pixels, within the bounds (so no size overflows):
// straight into them when libpng's rows are the output format already
// (colour with alpha, read as colour), else through rows of its own and
// the row conversion. 1 when memory runs out.
int decode_image(png_structp png, const header& h, bool grey, std::vector<uint8_t>& pixels, CString& problem,
                 const error_text& error) {
    const size_t count = size_t(h.width) * size_t(h.height);
    // The row size must match exactly, as the rows then lie in pixels without gaps and need no
    // conversion.
    const bool direct = !grey && h.colour_type == PNG_COLOR_TYPE_RGB_ALPHA && h.rowbytes == size_t(h.width) * 4;
    std::unique_ptr<uint8_t[]> image;
    std::vector<png_bytep> rows;
    try {
        // A 10 x 5 picture takes 54 bytes as grey and 200 as colour. The four extra grey bytes
        // stay zero.
        pixels.resize(grey ? count + 4 : count * 4);
        if (!direct) image.reset(new uint8_t[h.rowbytes * h.height]);
        rows.resize(h.height);
    } catch (const std::bad_alloc&) {
        // The resize may have succeeded before a later allocation threw, and callers take a
        // non-empty buffer for a decoded picture.
        pixels.clear();
        problem = "cannot be decoded (out of memory)";
        return 1;
    }
    uint8_t* base = direct ? pixels.data() : image.get();
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = base + size_t(y) * h.rowbytes;
    if (!read_rows(png, rows.data())) {
        // Some rows may already be filled; a partly decoded picture is not handed out.
        pixels.clear();
        problem = CString("damaged (") + (error.text[0] ? error.text : "no pixels") + ")";
        return 0;
    }
    if (!direct) png_rows_to_pixels(rows.data(), int(h.width), int(h.height), h.colour_type, pixels.data(), grey);
    return 0;
}

int read_with(void (*source)(png_structp, png_infop, void*), void* arg, int& width, int& height,
              std::vector<uint8_t>& pixels, bool grey, qv::file_refusal* why) {
    pixels.clear();
    auto refuse = [why](qv::file_refusal::reason r, const CString& detail) {
        // The path already in *why is carried over, so the one png_read_file stored survives a
        // refusal made here.
        if (why) *why = {r, why->path, detail};
        return 0;
    };
    // libpng keeps a pointer to this, so it has to outlive the png structure.
    error_text error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, fail, quiet);
    if (!png) return refuse(qv::file_refusal::unusable, "cannot be decoded (out of memory)");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return refuse(qv::file_refusal::unusable, "cannot be decoded (out of memory)");
    }
    source(png, info, arg);
    int answer = 0;
    header h;
    CString problem;
    qv::file_refusal::reason kind = qv::file_refusal::unusable;
    if (!read_header(png, info, h)) {
        problem = CString("not a PNG picture, or damaged (") + (error.text[0] ? error.text : "no pixels") + ")";
    } else if (CString beyond = png_bounds_problem(h.width, h.height, h.rowbytes, grey); !beyond.IsEmpty()) {
        problem = beyond;
        kind = qv::file_refusal::too_large;
    } else {
        answer = decode_image(png, h, grey, pixels, problem, error);
        // width and height are written only along with pixels; after a failure the caller's values
        // are unchanged.
        if (!pixels.empty()) {
            width = int(h.width);
            height = int(h.height);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // Running out of memory for the pixels is reported twice, by the answer 1 and by this reason.
    if (!problem.IsEmpty()) refuse(kind, problem);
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
// Given no flush function, libpng would use its default one, which takes the io pointer for a
// FILE, while here it is a CFile.
void flush_nothing(png_structp) {}

// The row table comes from the caller, so no vector lives in a frame that a long jump may leave.
bool encode(png_structp png, png_infop info, int width, int height, const uint8_t* pixels, bool grey,
            png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    size_t stride = size_t(width) * (grey ? 1 : 4);
    // The cast only satisfies libpng's signature: it transforms a copy of each row, so the
    // caller's pixels keep their values.
    for (int i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels + size_t(i) * stride);
    png_set_rows(png, info, rows);
    png_write_png(png, info, grey ? PNG_TRANSFORM_IDENTITY : write_transforms, nullptr);
    return true;
}

int write_with(void (*sink)(png_structp, void*), void* arg, int width, int height, const uint8_t* pixels, bool grey) {
    // Sizes from 1 to png_max_extent pass, which also keeps the stride and row offsets far from
    // overflow.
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

int png_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint8_t>& pixels,
                    bool grey, qv::file_refusal* why) {
    if (why) *why = {};
    pixels.clear();
    if (!data) {
        if (why) *why = qv::file_refusal::unusable_file({}, "no PNG data");
        return 0;
    }
    if (const CString beyond = png_announced_beyond_bounds(static_cast<const uint8_t*>(data), length); !beyond.IsEmpty()) {
        if (why) *why = {qv::file_refusal::too_large, {}, beyond};
        return 0;
    }
    // Lives on this frame, which is enough because read_with finishes all reading before it
    // returns.
    memory_source s{static_cast<const uint8_t*>(data), length, 0};
    return read_with(from_memory, &s, width, height, pixels, grey, why);
}

int png_read_file(const CString& path, int& width, int& height, std::vector<uint8_t>& pixels, bool grey,
                  qv::file_refusal* why) {
    pixels.clear();
    qv::file_refusal refused;
    FILE* f = qv::open_input_stream(path, &refused);
    // Assigned on success too, so an earlier reason does not linger in *why.
    if (why) *why = refused;
    if (!f) return 0;
    if (why) why->path = path;
    // Just enough to reach the size in a PNG: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height.
    uint8_t head[24];
    const size_t n = std::fread(head, 1, sizeof head, f);
    const CString beyond = png_announced_beyond_bounds(head, n);
    int answer = 0;
    if (!beyond.IsEmpty()) {
        if (why) *why = {qv::file_refusal::too_large, path, beyond};
    } else if (std::fseek(f, 0, SEEK_SET) != 0) {
        // libpng expects to meet the signature itself, so decoding cannot start after the bytes
        // read above.
        if (why) *why = {qv::file_refusal::unreadable, path, {}};
    } else {
        answer = read_with(from_file, f, width, height, pixels, grey, why);
    }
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
