/*
 * Writes small BMP images to the temporary directory, loads them and compares every pixel, with
 * transparency in the top byte of a colour pixel. Transparency comes from a mask file beside the
 * image or from a key pixel, whose place is given by the caller or by a metadata file. The
 * companion files are found by the image's name, so they must be on disk before the load. The load
 * calls return true on failure, which is why success is checked with ASSERT_FALSE.
 */
#include "bmp_fixture.h"
#include "panel/CAnimBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using qv::test::bmp_form;
using qv::test::make_bmp;
using qv::test::write_bytes;

namespace {

// A 3 x 2 BMP image on disk, with a mask or metadata beside it when asked.
struct bmp_on_disk {
    // The process id keeps test programs running side by side apart. Within one process the name
    // is always the same, so only one of these may exist at a time.
    std::string stem = ::testing::TempDir() + "skin_" + std::to_string(getpid());
    std::string path = stem + ".bmp";
    explicit bmp_on_disk(const std::vector<uint32_t>& rgb, int w = 3, int h = 2) { write(path, rgb, w, h); }
    ~bmp_on_disk() {
        // All three names are tried whether or not they were written; removing a missing file
        // merely fails.
        for (const char* tail : {".bmp", "_mask.bmp", ".txt"}) std::remove((stem + tail).c_str());
    }
    void mask(const std::vector<uint32_t>& rgb, int w = 3, int h = 2) const { write(stem + "_mask.bmp", rgb, w, h); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // loader looks for it.
    void metadata(const char* text) const { std::ofstream(stem + ".txt") << text; }
    static void write(const std::string& p, const std::vector<uint32_t>& rgb, int w, int h) {
        bmp_form s;
        s.width = w;
        s.height = h;
        s.samples = rgb;
        write_bytes(p, make_bmp(s));
    }
};

std::vector<uint32_t> colour_pixels(const CSkinBitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) out.push_back(b.GetPixel(x, y));
    return out;
}

// Row by row from the top: (1, 0) and (0, 1) share one colour, and (2, 1) differs from it by one
// in blue, which shows that the key must match exactly.
const std::vector<uint32_t> image = {0x102030, 0xFF00FF, 0x405060, 0xFF00FF, 0x708090, 0xFF00FE};

} // namespace

TEST(SkinBitmapLoad, BmpTransparencyComesFromTheMaskOrTheKeyColour) {
    struct kase {
        const char* what;
        bool mask, small_mask;
        int key_x, key_y;
        std::vector<uint32_t> want;
    };
    // With the key at (1, 0), both 0xFF00FF pixels become 0xFF000000, losing their colour, while a
    // mask keeps it and sets only the top byte: red 0x80 turns 0x405060 into 0x80405060.
    const kase cases[] = {
        {"opaque", false, false, -1, -1, image},
        {"the mask's red is the transparency", true, false, -1, -1,
         {0x00102030, 0xFFFF00FF, 0x80405060, 0x00FF00FF, 0x00708090, 0x40FF00FE}},
        {"the mask wins over the key", true, false, 1, 0,
         {0x00102030, 0xFFFF00FF, 0x80405060, 0x00FF00FF, 0x00708090, 0x40FF00FE}},
        {"a mask of another size counts as missing", true, true, -1, -1, image},
        {"the key colour's pixels are invisible, the key pixel too", false, false, 1, 0,
         {0x102030, 0xFF000000, 0x405060, 0xFF000000, 0x708090, 0xFF00FE}},
        {"a key pixel outside the image keys nothing", false, false, 3, 0, image},
        {"a key pixel above the image keys nothing", false, false, 0, -1, image},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        bmp_on_disk f(image);
        // Red carries the transparency; green and blue are not read.
        if (c.mask && c.small_mask) f.mask({0xFFFFFF, 0xFFFFFF}, 2, 1);
        else if (c.mask) f.mask({0x0000FF, 0xFFFFFF, 0x800000, 0x00FF00, 0x000000, 0x40FFFF});
        CSkinBitmap b("skin", 0);
        ASSERT_FALSE(b.LoadFile(f.path.c_str(), c.key_x, c.key_y));
        EXPECT_EQ(b.width, 3);
        EXPECT_EQ(b.height, 2);
        EXPECT_EQ(colour_pixels(b), c.want);
    }
}

TEST(SkinBitmapLoad, GreyImagesAndFailures) {
    bmp_on_disk f({0x030609, 0xFFFFFF, 0x000000, 0x0A0B0C, 0x010000, 0x804000});
    f.mask({0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}); // not used by grey images
    CSkinBitmap grey("skin", 1);
    ASSERT_FALSE(grey.LoadFile(f.path.c_str(), 0, 0));
    std::vector<int> got;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) got.push_back(grey.GetGrey(x, y));
    // Grey is the mean of the three channels, rounded down: (3 + 6 + 9) / 3 = 6, 1 / 3 = 0 and
    // (128 + 64 + 0) / 3 = 64. The key at (0, 0) changes nothing.
    EXPECT_EQ(got, (std::vector<int>{6, 255, 0, 11, 0, 64}));

    // A file that is no bitmap we read, or none at all, fails; the old
    // pixels are gone either way.
    std::ofstream(f.path) << "not an image";
    EXPECT_TRUE(grey.LoadFile(f.path.c_str(), -1, -1));
    EXPECT_FALSE(grey.HasPixels());
    EXPECT_TRUE(grey.LoadFile((f.stem + "_none.bmp").c_str(), -1, -1));
}

TEST(SkinBitmapLoad, MetadataNamesTheKeyPixel) {
    bmp_on_disk f(image);
    f.metadata("transparent_pixel 1 0\nframe_size 3 1\n");
    CAnimBitmap b("skin", 0);
    ASSERT_FALSE(b.LoadWithMetadata(f.path.c_str()));
    EXPECT_EQ(b.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF000000u);
    EXPECT_EQ(b.GetPixel(2, 1), 0xFF00FEu);
    // Frames of 3 x 1 in an image 2 high make two frames, so the last index is 1.
    EXPECT_EQ(b.last_frame, 1);
}
