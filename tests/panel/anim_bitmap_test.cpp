/*
 * Checks how an animated bitmap takes its geometry and mouse behaviour from the text file beside
 * its image. Real files go to the test's temporary directory and are loaded through the image's
 * path, so finding, parsing and limiting the metadata are tested together. A second test feeds
 * single lines straight to the parser, for keys whose results the table does not cover, and tries
 * an image that does not exist.
 */
#include "panel/CAnimBitmap.h"
#include "panel/png_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A 10 x 300 knob strip with the metadata text beside it.
struct strip_on_disk {
    // The process id keeps test processes running side by side from overwriting or deleting each
    // other's files.
    std::string png = ::testing::TempDir() + "knob_" + std::to_string(getpid()) + ".png";
    std::string txt = ::testing::TempDir() + "knob_" + std::to_string(getpid()) + ".txt";
    explicit strip_on_disk(const char* metadata) {
        std::vector<uint8_t> px(10 * 300 * 4, 0x40);
        png_write_file(png.c_str(), 10, 300, px.data(), false);
        // With a null pointer no text file is made, which is the case of an image without
        // metadata.
        if (metadata) std::ofstream(txt) << metadata;
    }
    ~strip_on_disk() {
        std::remove(png.c_str());
        std::remove(txt.c_str());
    }
};

} // namespace

TEST(AnimBitmap, MetadataGivesTheGeometry) {
    struct kase {
        const char* what;
        const char* metadata; // null: no file
        int frame_w, frame_h, last_frame, mode, type;
        CSize padded;
        CPoint offset;
    };
    // Worked from the table: 300 rows in frames of 30 make ten, so last_frame is 9. Padding 1 2 3
    // 4 is top, bottom, left, right: 10 + 3 + 4 = 17 wide, 30 + 1 + 2 = 33 high, with the offset
    // at 3, 1. A short list of numbers changes nothing, and a frame larger than the image is held
    // to 10 x 300.
    const kase cases[] = {
        {"no metadata file: one frame", nullptr, 10, 300, 0, -1, 1, {10, 300}, {0, 0}},
        {"ten frames", "frame_size 10 30\n", 10, 30, 9, -1, 1, {10, 30}, {0, 0}},
        {"a frame height of 0", "frame_size 10 0\n", 10, 1, 0, -1, 1, {10, 1}, {0, 0}},
        {"padding", "frame_size 10 30\npadding 1 2 3 4\n", 10, 30, 9, -1, 1, {17, 33}, {3, 1}},
        {"mouse response", "mouse_response rotary\n", 10, 300, 0, 3, 1, {10, 300}, {0, 0}},
        {"orientation and type", "type,slider\norientation horizontal\n", 10, 300, 0, 1, 0, {10, 300}, {0, 0}},
        {"tiled", "tiled true\n", 10, 300, 0, 0, 1, {10, 300}, {0, 0}},
        {"a leading blank", " type button\n", 10, 300, 0, -1, 1, {10, 300}, {0, 0}},
        {"a tab", "type\tbutton\n", 10, 300, 0, -1, 1, {10, 300}, {0, 0}},
        {"a comment ends the line", "type ;button\nframe_size 10 30 ; last\n", 10, 30, 9, -1, 1, {10, 30}, {0, 0}},
        {"too few numbers", "frame_size 10\npadding 1 2 3\n", 10, 300, 0, -1, 1, {10, 300}, {0, 0}},
        {"frames beyond the image", "frame_size 50 900\npadding -4 0 -1 0\n", 10, 300, 0, -1, 1, {10, 300}, {0, 0}},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        strip_on_disk f(c.metadata);
        CAnimBitmap b("knob", 0);
        // Loading returns true on failure, hence the false here.
        ASSERT_FALSE(b.LoadWithMetadata(f.png.c_str()));
        EXPECT_EQ(b.width, 10);
        EXPECT_EQ(b.frame_width, c.frame_w);
        EXPECT_EQ(b.frame_height, c.frame_h);
        EXPECT_EQ(b.last_frame, c.last_frame);
        EXPECT_EQ(b.mode, c.mode);
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.GetPaddedSize(), c.padded);
        EXPECT_EQ(b.GetPaddingOffset(), c.offset);
    }
}

TEST(AnimBitmap, OtherKeysAndAMissingImage) {
    CAnimBitmap b("knob", 0);
    bool given = false;
    int kx = -1, ky = -1;
    for (const char* line : {"handle_range 5", "segment_count 12", "transparent_pixel 3 4", "handle_rect 1 2 8 9"})
        b.ApplyMetadataLine(line, given, kx, ky);
    // One number sets the start of the range and leaves its end at 50.
    EXPECT_EQ(b.GetRange(), (std::pair<int, int>{5, 50}));
    EXPECT_EQ(b.segment_count, 12);
    EXPECT_EQ(kx, 3);
    EXPECT_EQ(ky, 4);
    EXPECT_EQ(b.handle_rect, CRect(1, 2, 8, 9));
    EXPECT_FALSE(given);
    EXPECT_EQ(metadata_tokens("a, b  c"), (std::vector<std::string_view>{"a", "b", "c"}));
    // A semicolon that opens the line does not start a comment, unlike one after a key.
    EXPECT_EQ(metadata_tokens(";all"), (std::vector<std::string_view>{";all"}));

    CAnimBitmap missing("gone", 0);
    EXPECT_TRUE(missing.LoadWithMetadata("/nonexistent/gone.png"));
    EXPECT_FALSE(missing.HasPixels());
}
