/*
 * Decodes BMP pictures into rows of 32-bit colour values. The file reader loads the bytes and
 * hands them to the memory reader, which parses the header, applies the size limits, checks that
 * the pixel data lies within the bytes and then converts row by row. Each stage relies on the
 * checks of the one before, so their order matters. Results reach the caller's variables only
 * after everything has succeeded.
 */
#include "panel/bmp_images.h"

#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "framework/os.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr uint32_t core_header = 12;
constexpr uint32_t info_header = 40;
constexpr uint32_t no_compression = 0;
constexpr uint32_t bit_fields = 3;
// The largest file a picture within the bounds can need, with headers.
constexpr uint64_t max_file_bytes = qv::max_picture_pixels * 4 + (1u << 16);

// A view of the file's bytes that does not own them. u16 and u32 read little-endian values without
// checking, so has must have covered the range first.
struct bytes {
    const uint8_t* p;
    size_t n;
    // Subtracting from n instead of adding at and count keeps a huge count from wrapping round and
    // passing.
    bool has(uint64_t at, uint64_t count) const { return at <= n && count <= n - at; }
    uint32_t u16(size_t at) const { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

struct header {
    int width = 0, height = 0;
    bool top_down = false;
    uint32_t bits = 0;
    uint32_t colours = 0;     // palette entries
    uint32_t entry_bytes = 4; // 3 in the core form
    uint64_t palette_at = 0;
    bool masks_after_header = false;
};

// Pixels are later decoded as blue, green, red, so other mask orders would give wrong colours and
// are refused.
bool plain_fields(const bytes& b, uint64_t at) {
    return b.has(at, 12) && b.u32(size_t(at)) == 0xFF0000 && b.u32(size_t(at + 4)) == 0xFF00 &&
           b.u32(size_t(at + 8)) == 0xFF;
}

// Fills h from the 14-byte file header and the info header after it, whose first field is its own
// size. True means the palette, if there is one, lies wholly within the bytes.
bool read_header(const bytes& b, header& h) {
    if (!b.has(0, 18) || b.p[0] != 'B' || b.p[1] != 'M') return false;
    uint32_t size = b.u32(14);
    // The whole header is present from here on, so the fixed offsets read below stay inside it.
    if (size < core_header || !b.has(14, size)) return false;
    int64_t w, hh;
    uint32_t planes;
    if (size == core_header) {
        w = b.u16(18);
        hh = b.u16(20);
        planes = b.u16(22);
        h.bits = b.u16(24);
        h.entry_bytes = 3;
    } else {
        // Sizes 13 to 39 would end before some of the fields read next.
        if (size < info_header) return false;
        // The sign matters here, as a negative height marks a top-down picture; the core form has
        // unsigned 16-bit sizes.
        w = int32_t(b.u32(18));
        hh = int32_t(b.u32(22));
        planes = b.u16(26);
        h.bits = b.u16(28);
        uint32_t compression = b.u32(30);
        h.colours = b.u32(46);
        // A header of 41 to 51 bytes would cut the masks short, since 40 plus three masks of 4
        // bytes is 52.
        if (compression == bit_fields) {
            // Only the plain layout of 32-bit pixels. The masks follow the
            // short header, or lie inside a longer one at the same place.
            if (h.bits != 32 || (size > info_header && size < 52) || !plain_fields(b, 14 + info_header))
                return false;
            // The masks then sit between header and palette and push palette_at on by 12 bytes.
            if (size == info_header) h.masks_after_header = true;
        } else if (compression != no_compression) {
            return false;
        }
    }
    if (planes != 1) return false;
    // hh has 64 bits, so negating the lowest 32-bit value is defined; the result exceeds INT32_MAX
    // and is refused below.
    if (hh < 0) {
        h.top_down = true;
        hh = -hh;
    }
    if (w < 1 || hh < 1 || w > INT32_MAX || hh > INT32_MAX) return false;
    h.width = int(w);
    h.height = int(hh);
    switch (h.bits) {
    case 1: case 4: case 8:
        // Zero stands for a full palette, 16 entries at 4 bits; the core header has no count at
        // all.
        if (h.colours == 0 || size == core_header) h.colours = 1u << h.bits;
        if (h.colours > 1u << h.bits) return false;
        break;
    // A colour count stored with these depths is ignored, as their pixels hold the colour itself.
    case 24: case 32: h.colours = 0; break;
    default: return false;
    }
    // For a 40-byte header at 8 bits the palette starts at 54, and 256 entries of 4 bytes end at
    // 1078.
    h.palette_at = 14 + uint64_t(size) + (h.masks_after_header ? 12 : 0);
    return b.has(h.palette_at, uint64_t(h.colours) * h.entry_bytes);
}

uint32_t entry(const bytes& b, const header& h, uint32_t i) {
    if (i >= h.colours) return 0; // an index beyond the palette shows black
    // Entries are stored blue, green, red; a fourth byte, where present, is skipped.
    size_t at = size_t(h.palette_at + uint64_t(i) * h.entry_bytes);
    return uint32_t(b.p[at + 2]) << 16 | uint32_t(b.p[at + 1]) << 8 | b.p[at];
}


// Why a picture of that header is not decoded, or empty.
CString beyond_bounds(const header& h) {
    // The product is taken in 64 bits so it cannot overflow, and the check comes before memory is
    // asked for.
    if (uint64_t(h.width) * uint64_t(h.height) > qv::max_picture_pixels)
        return CString::Formatted("%d x %d pixels, above the limit of %llu pixels", h.width, h.height,
                                  static_cast<unsigned long long>(qv::max_picture_pixels));
    if (h.width > bmp_max_extent || h.height > bmp_max_extent)
        return CString::Formatted("%d x %d pixels, above the limit of %d pixels a side", h.width, h.height,
                                  bmp_max_extent);
    return CString();
}

} // namespace

bool bmp_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint32_t>& rgb,
                     qv::file_refusal* why) {
    bytes b{static_cast<const uint8_t*>(data), length};
    header h;
    if (why) *why = {};
    if (!data || !read_header(b, h)) {
        if (why) *why = qv::file_refusal::unusable_file({}, "not a BMP picture of a kind read here, or damaged");
        return false;
    }
    if (const CString beyond = beyond_bounds(h); !beyond.IsEmpty()) {
        if (why) *why = {qv::file_refusal::too_large, {}, beyond};
        return false;
    }
    uint64_t offset = b.u32(10);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, giving 16 bytes.
    uint64_t stride = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
    // An offset below palette_at would take header bytes for pixels. The extents are already
    // limited, so stride times height cannot wrap.
    if (offset < h.palette_at || !b.has(offset, stride * uint64_t(h.height))) {
        if (why) *why = qv::file_refusal::unusable_file({}, "damaged (its pixels lie beyond the end of the file)");
        return false;
    }
    // Decoding goes into a local vector, so a failed allocation leaves the caller's picture as it
    // was.
    std::vector<uint32_t> out;
    try {
        out.resize(size_t(h.width) * size_t(h.height));
    } catch (const std::bad_alloc&) {
        if (why) *why = qv::file_refusal::unusable_file({}, "cannot be decoded (out of memory)");
        return false;
    }
    for (int y = 0; y < h.height; ++y) {
        // Bottom-up files store the lowest row first, so output row 0 comes from the last stored
        // row.
        const uint8_t* row = b.p + offset + stride * uint64_t(h.top_down ? y : h.height - 1 - y);
        uint32_t* dst = out.data() + size_t(y) * size_t(h.width);
        for (int x = 0; x < h.width; ++x) {
            switch (h.bits) {
            // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
            case 1: dst[x] = entry(b, h, (row[x >> 3] >> (7 - (x & 7))) & 1); break;
            // Even columns take the high half of the byte, odd ones the low half.
            case 4: dst[x] = entry(b, h, (row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF); break;
            case 8: dst[x] = entry(b, h, row[x]); break;
            case 24: dst[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
            default: dst[x] = uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x]; break;
            }
        }
    }
    width = h.width;
    height = h.height;
    rgb = std::move(out);
    return true;
}

bool bmp_read_file(const CString& path, int& width, int& height, std::vector<uint32_t>& rgb, qv::file_refusal* why) {
    qv::file_refusal refused;
    uint64_t size = 0;
    // Closes the file on every way out; unique_ptr does not call fclose for a null stream.
    std::unique_ptr<FILE, int (*)(FILE*)> f(qv::open_input_stream(path, &refused, &size), &std::fclose);
    // Adds the path to each refusal, because the memory reader knows none.
    auto refuse = [&](qv::file_refusal r) {
        r.path = path;
        if (why) *why = r;
        return false;
    };
    if (!f) return refuse(refused);
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (size > max_file_bytes) return refuse(qv::file_refusal::too_large_file(path, size, max_file_bytes));
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return refuse(qv::file_refusal::unusable_file(path, "cannot be read (out of memory)"));
    }
    // An empty file passes here with 0 equal to 0 and is refused by the header check.
    if (std::fread(data.data(), 1, data.size(), f.get()) != data.size())
        return refuse({qv::file_refusal::unreadable, path, {}});
    if (bmp_read_memory(data.data(), data.size(), width, height, rgb, &refused)) {
        if (why) *why = {};
        return true;
    }
    return refuse(refused);
}
