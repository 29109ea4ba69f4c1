/*
 * Feeds BMP files built in memory to bmp_read_memory and compares the pixels, or the refusal, with
 * what the form implies. form makes a small patterned image, make_bmp turns it into bytes, and
 * expected works out the colours from the same form without going through the bytes. The refusal
 * cases start from one readable file and mostly alter a single field, so that each refusal has one
 * cause. A refused read must leave the caller's outputs as they were.
 */
#include "bmp_fixture.h"
#include "framework/input_file.h"
#include "panel/bmp_images.h"

#include <gtest/gtest.h>

using qv::test::bmp_form;
using qv::test::make_bmp;
using qv::test::put_u32;

namespace {

// Sixteen entries fill a 4-bit palette; 1-bit images use the first two, and 8-bit images get a
// palette much shorter than the 256 they could have.
const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020,
                                       0x123456, 0xABCDEF, 0x010203, 0x7F7F7F, 0xC0FFEE, 0x00BEEF,
                                       0x111111, 0x222222, 0x333333, 0x444444};

// A 9 x 3 image: odd widths put the last pixels of packed rows mid-byte and
// every row needs padding.
bmp_form form(int bits, uint32_t header = 40, uint32_t compression = 0, bool top_down = false) {
    bmp_form s;
    s.width = 9;
    s.height = 3;
    s.bits = bits;
    s.header_size = header;
    s.compression = compression;
    s.top_down = top_down;
    // Gives 2, 16 and 16 entries for 1, 4 and 8 bits. Deeper images get none, which expected takes
    // as the sign that samples are colours already.
    size_t n = bits <= 8 ? std::min<size_t>(colours.size(), size_t(1) << bits) : 0;
    s.palette.assign(colours.begin(), colours.begin() + long(n));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Neighbours differ across and down, so swapped pixels or rows change the result. At 1
            // bit this is a checkerboard, since 5x + 3y is odd exactly when x + y is.
            uint32_t k = uint32_t(x * 5 + y * 3);
            // x is at most 8, so the shift changes only the blue byte and makes repeats of a
            // colour differ along the row.
            s.samples.push_back(n ? k % n : colours[k % colours.size()] ^ uint32_t(x << 4));
        }
    return s;
}

// Gives the image top row first, as the samples are kept, whatever row order the file uses.
// Indices must lie inside the palette, as the lookup is unchecked.
std::vector<uint32_t> expected(const bmp_form& s) {
    std::vector<uint32_t> out;
    for (uint32_t v : s.samples) out.push_back(s.palette.empty() ? v : s.palette[v]);
    return out;
}

bool read(const std::vector<uint8_t>& b, int& w, int& h, std::vector<uint32_t>& rgb) {
    return bmp_read_memory(b.data(), b.size(), w, h, rgb);
}

} // namespace

// Every form carries the same 9 by 3 pattern, so a failure points to the depth, header or row
// order named by the trace.
TEST(BmpImages, ReadsTheUncompressedForms) {
    struct kase {
        const char* what;
        bmp_form s;
    };
    const kase cases[] = {
        {"1 bit", form(1)},
        {"4 bits", form(4)},
        {"8 bits", form(8)},
        {"24 bits", form(24)},
        {"32 bits", form(32)},
        {"32 bits in bit fields", form(32, 40, 3)},
        {"bit fields in a longer header", form(32, 108, 3)},
        {"a longer header", form(8, 124)},
        {"the core header, 4 bits", form(4, 12)},
        {"the core header, 24 bits", form(24, 12)},
        {"top row first", form(8, 40, 0, true)},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        // The later comparisons need a successful read, so a failure here ends the test.
        ASSERT_TRUE(read(make_bmp(c.s), w, h, rgb));
        EXPECT_EQ(w, 9);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(rgb, expected(c.s));
    }

    // An index beyond a short palette shows black.
    bmp_form s = form(8);
    // Leaves two colours in the file while even samples become index 5. The first pixel has sample
    // 0 and turns into 5, beyond the palette; the second has sample 5 and turns into 1.
    s.palette.resize(2);
    for (uint32_t& v : s.samples) v = v % 2 ? 1 : 5;
    int w, h;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(read(make_bmp(s), w, h, rgb));
    EXPECT_EQ(rgb[0], 0u);
    EXPECT_EQ(rgb[1], colours[1]);
}

TEST(BmpImages, RefusesWhatItDoesNotRead) {
    using bytes = std::vector<uint8_t>;
    const bytes good = make_bmp(form(8));
    // Works on a copy, so each case differs from the good file in these four bytes alone.
    auto with = [&](size_t at, uint32_t v) {
        bytes b = good;
        put_u32(b, at, v);
        return b;
    };
    auto cut = [&](size_t n) { return bytes(good.begin(), good.begin() + long(good.size() - n)); };
    bmp_form odd_fields = form(32, 40, 3);
    bytes odd = make_bmp(odd_fields);
    // Offset 54 is just past the 14-byte file header and the 40-byte info header, where the red
    // mask stands.
    put_u32(odd, 54, 0xFF000000);
    bytes unused_bits = make_bmp(form(24));
    // The depth is a 2-byte field, so only its low byte is set here; a 4-byte write would run into
    // the compression field behind it.
    unused_bits[qv::test::bmp_bits_at] = 16;
    struct kase {
        const char* what;
        bytes b;
    };
    // The planes case writes planes and depth together: 0x00080002 is 2 planes and still 8 bits.
    // The height 0x80000000 is the one negative value whose opposite does not fit in 32 bits.
    // Placing the pixels at the file's size leaves no bytes for them, and the cut by one byte
    // shortens just the last row.
    const kase cases[] = {
        {"no bytes", {}},
        {"not a bitmap", with(0, 0x1234)},
        {"16 bits", unused_bits},
        {"run-length compressed", with(qv::test::bmp_compression_at, 1)},
        {"bit fields at 24 bits", make_bmp(form(24, 40, 3))},
        {"bit fields other than red, green, blue", odd},
        {"two planes", with(qv::test::bmp_planes_at, 0x00080002)},
        {"no width", with(qv::test::bmp_width_at, 0)},
        {"a negative width", with(qv::test::bmp_width_at, uint32_t(-9))},
        {"too tall", with(qv::test::bmp_height_at, 8193)},
        {"the tallest top-down height", with(qv::test::bmp_height_at, 0x80000000u)},
        {"more colours than 8 bits", with(qv::test::bmp_colours_at, 257)},
        {"a palette beyond the bytes", with(qv::test::bmp_colours_at, 256)},
        {"a header between the known sizes", with(qv::test::bmp_header_size_at, 20)},
        {"a header beyond the bytes", with(qv::test::bmp_header_size_at, 0xFFFFFFF0u)},
        {"pixels beyond the bytes", with(qv::test::bmp_pixel_offset_at, uint32_t(good.size()))},
        {"pixels inside the header", with(qv::test::bmp_pixel_offset_at, 20)},
        {"pixels cut short", cut(1)},
        {"a header cut short", bytes(good.begin(), good.begin() + 30)},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        // These starting values could not come from a 9 by 3 read, so any output written before
        // the refusal shows.
        int w = -1, h = -1;
        std::vector<uint32_t> rgb{7};
        EXPECT_FALSE(read(c.b, w, h, rgb));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(rgb, std::vector<uint32_t>{7});
    }
    // Beyond the picture bounds: refused on the header, saying so.
    bytes huge = with(qv::test::bmp_width_at, 30000);
    // 30000 by 30000 is 900 million pixels, while the file still holds the pixels of a 9 by 3
    // image. The reason must name the size limit and not the missing bytes, so the size has to be
    // judged first.
    put_u32(huge, qv::test::bmp_height_at, 30000);
    qv::file_refusal why;
    int w = -1, h = -1;
    std::vector<uint32_t> rgb;
    EXPECT_FALSE(bmp_read_memory(huge.data(), huge.size(), w, h, rgb, &why));
    EXPECT_EQ(why.why, qv::file_refusal::too_large);
    EXPECT_EQ(why.detail, "30000 x 30000 pixels, above the limit of 16777216 pixels");
}
