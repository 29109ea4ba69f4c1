/*
 * Checks PNG decoding and encoding against pictures whose pixels are known beforehand. Colour
 * results are four bytes a pixel holding transparency, 255 minus alpha, instead of alpha; grey
 * results hold one byte a pixel. Files built in memory go through the reader in both modes, then
 * broken and oversized ones must leave no pixels and give a reason, and last the writer's output
 * is read back from memory and from disk.
 */
#include "framework/CFile.h"
#include "panel/png_images.h"
#include "png_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using qv::test::bytes;

namespace {

// Reads pixel i as one number in the machine's byte order, so on a little-endian machine the bytes
// lie as blue, green, red, transparency. The copy avoids any demand on alignment.
uint32_t word(const std::vector<uint8_t>& px, size_t i) {
    uint32_t v;
    std::memcpy(&v, px.data() + 4 * i, 4);
    return v;
}

struct decoded {
    int width = -1, height = -1;
    std::vector<uint8_t> pixels;
};

// The return value is 0 for refused data too, so it does not prove a decode; the pixels and sizes
// have to be checked by the caller.
decoded read(const bytes& png, bool grey) {
    decoded d;
    EXPECT_EQ(png_read_memory(png.data(), png.size(), d.width, d.height, d.pixels, grey), 0);
    return d;
}

} // namespace

TEST(PngImages, EachColourTypeDecodesToTransparencyAndGrey) {
    struct kase {
        const char* what;
        bytes png;
        std::vector<uint32_t> colour; // T<<24 | R<<16 | G<<8 | B
        std::vector<uint8_t> grey;
    };
    // In the palette case alpha 128 becomes 255 - 128 = 0x7F, alpha 0 becomes 0xFF, and the third
    // entry, beyond the end of tRNS, is opaque with 0. At 16 bits the high byte of each sample
    // counts: alpha 0x4000 gives 255 - 0x40 = 0xBF. The 2-bit byte 0x1B is the samples 0, 1, 2, 3,
    // each scaled by 0x55.
    const kase cases[] = {
        // Partly transparent palette entries keep their transparency.
        {"palette with tRNS", qv::test::make_palette_png(3, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {128, 0}, {0, 1, 2}),
         {0x7FFF0000, 0xFF00FF00, 0x000000FF},
         {0x00, 0xFF, 0x00}}, // grey of colour with alpha: the green
        {"16-bit RGBA", qv::test::make_png(1, 1, qv::test::png_rgba, 16, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x10, 0x40, 0x00}),
         {0xBFFF8000},
         {0x80}},
        {"opaque RGB", qv::test::make_png(2, 1, qv::test::png_rgb, 8, {10, 20, 30, 200, 100, 50}),
         {0x000A141E, 0x00C86432},
         {30, 50}}, // of colour without alpha: the blue
        {"grey", qv::test::make_png(2, 1, qv::test::png_grey, 8, {7, 250}), {0x00070707, 0x00FAFAFA}, {7, 250}},
        {"grey with alpha", qv::test::make_png(2, 1, qv::test::png_grey_alpha, 8, {90, 255, 40, 0}),
         {0x005A5A5A, 0xFF282828},
         {90, 40}},
        {"2-bit grey", qv::test::make_png(4, 1, qv::test::png_grey, 2, {0x1B}), {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF},
         {0, 0x55, 0xAA, 0xFF}},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.png.empty());
        decoded col = read(c.png, false);
        ASSERT_EQ(col.width, int(c.colour.size()));
        ASSERT_EQ(col.height, 1);
        // Fatal on a wrong size, because the loop below would otherwise read past the end of the
        // pixels.
        ASSERT_EQ(col.pixels.size(), c.colour.size() * 4);
        for (size_t i = 0; i < c.colour.size(); ++i) EXPECT_EQ(word(col.pixels, i), c.colour[i]) << i;
        decoded g = read(c.png, true);
        // A grey result is four bytes longer than its pixel count; only the pixels themselves are
        // compared.
        ASSERT_EQ(g.pixels.size(), c.grey.size() + 4);
        for (size_t i = 0; i < c.grey.size(); ++i) EXPECT_EQ(g.pixels[i], c.grey[i]) << i;
    }
}

TEST(PngImages, BrokenOrOversizedDataGivesNoPixelsAndSaysWhy) {
    // 48 bytes are 4 x 4 pixels of three samples.
    bytes good = qv::test::make_png(4, 4, qv::test::png_rgb, 8, bytes(48, 9));
    using qv::file_refusal;
    struct kase {
        const char* what;
        bytes png;
        file_refusal::reason why;
        const char* detail; // the start of it
    };
    // A byte of the pixel chunk's name damaged: no chunk is named so.
    bytes flipped = good;
    const char idat[] = "IDAT";
    // The search stops at four characters to leave out the terminating zero of idat. The flip
    // turns the 'I', 0x49, into 0x1C.
    flipped[size_t(std::search(good.begin(), good.end(), idat, idat + 4) - good.begin())] ^= 0x55;
    // Cutting 20 bytes takes the 12-byte end chunk, the 4-byte checksum of the pixel chunk and the
    // last 4 bytes of its data. The pixel limit is 4096 x 4096 = 16777216, which 4097 x 4096
    // passes by 4096 with both sides under 8192, while 8193 x 1 breaks only the side limit. 30000
    // x 30000 breaks both and is reported by its pixel count.
    const kase cases[] = {
        {"truncated", bytes(good.begin(), good.end() - 20), file_refusal::unusable, "damaged ("},
        {"a damaged byte", flipped, file_refusal::unusable, "not a PNG picture, or damaged ("},
        {"not a PNG", bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, file_refusal::unusable,
         "not a PNG picture, or damaged ("},
        {"empty", bytes{}, file_refusal::unusable, "no PNG data"},
        // Refused on the header alone: nothing of the size is made.
        {"30000 x 30000", qv::test::make_header_only_png(30000, 30000), file_refusal::too_large,
         "30000 x 30000 pixels, above the limit of 16777216 pixels"},
        {"one pixel beyond 4096 x 4096", qv::test::make_header_only_png(4097, 4096), file_refusal::too_large,
         "4097 x 4096 pixels, above the limit of 16777216 pixels"},
        {"wider than 8192", qv::test::make_png(8193, 1, qv::test::png_grey, 8, bytes(8193, 1)),
         file_refusal::too_large, "8193 x 1 pixels, above the limit of 8192 pixels a side"},
        {"a header and no data", qv::test::make_header_only_png(2, 2), file_refusal::unusable,
         "not a PNG picture, or damaged ("},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool grey : {false, true}) {
            decoded d;
            file_refusal why;
            EXPECT_EQ(png_read_memory(c.png.data(), c.png.size(), d.width, d.height, d.pixels, grey, &why), 0);
            EXPECT_TRUE(d.pixels.empty());
            EXPECT_EQ(why.why, c.why);
            // Only the start is compared, so the wording after an open bracket is left free.
            EXPECT_EQ(why.detail.view().substr(0, std::strlen(c.detail)), c.detail) << why.detail.c_str();
        }
    }
    // The largest picture within the bounds decodes.
    const bytes largest = qv::test::make_png(4096, 4096, qv::test::png_grey, 8, bytes(4096 * 4096, 7));
    decoded big = read(largest, false);
    EXPECT_EQ(big.width, 4096);
    EXPECT_EQ(big.pixels.size(), 4096u * 4096 * 4);
    // The last pixel shows that the decode ran to the end of the buffer.
    EXPECT_EQ(word(big.pixels, 4096u * 4096 - 1), 0x070707u);
    // The largest allowed width still reads.
    decoded wide = read(qv::test::make_png(8192, 1, qv::test::png_grey, 8, bytes(8192, 1)), false);
    EXPECT_EQ(wide.width, 8192);
    EXPECT_EQ(wide.pixels.size(), 8192u * 4);

    int w = -1, h = -1;
    // Starts with one byte in it, so that an empty result proves the reader cleared it.
    std::vector<uint8_t> px{1};
    EXPECT_EQ(png_read_memory(nullptr, 10, w, h, px, false), 0);
    EXPECT_TRUE(px.empty());
    EXPECT_EQ(png_read_file("/nonexistent/knob.png", w, h, px, false), 0);
    EXPECT_TRUE(px.empty());
}

TEST(PngImages, WrittenImagesReadBackTheSame) {
    // Colour: every transparency survives as 255 minus the stored alpha.
    std::vector<uint8_t> colour(3 * 2 * 4);
    // The step of 37 gives 24 different byte values, so swapped channels or pixels would show.
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = uint8_t(i * 37 + 5);
    std::vector<uint8_t> grey = {0, 1, 2, 128, 254, 255};
    for (bool is_grey : {false, true}) {
        SCOPED_TRACE(is_grey ? "grey" : "colour");
        const std::vector<uint8_t>& src = is_grey ? grey : colour;
        CMemFile mem;
        EXPECT_EQ(png_write_stream(mem, 3, 2, src.data(), is_grey), 0);
        decoded d = read(bytes(mem.GetData(), mem.GetData() + mem.GetLength()), is_grey);
        EXPECT_EQ(d.width, 3);
        EXPECT_EQ(d.height, 2);
        // At least, not equal: the grey result carries its four extra bytes. The check must be
        // fatal, as the comparison below runs over the whole of src.
        ASSERT_GE(d.pixels.size(), src.size());
        EXPECT_TRUE(std::equal(src.begin(), src.end(), d.pixels.begin()));

        // The process id keeps test runs going on at the same time from sharing a file.
        std::string path = ::testing::TempDir() + "png_images_" + std::to_string(getpid()) + ".png";
        EXPECT_EQ(png_write_file(path.c_str(), 3, 2, src.data(), is_grey), 0);
        decoded f;
        EXPECT_EQ(png_read_file(path.c_str(), f.width, f.height, f.pixels, is_grey), 0);
        // Compares the whole buffers, so the file and memory readers must agree on the extra grey
        // bytes as well.
        EXPECT_EQ(f.pixels, d.pixels);
        std::remove(path.c_str());
    }
}
