#include "framework/gui/CDC.h"
#include "panel/CSkinBitmap.h"
#include "panel/skin_gamma.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The panel's back-buffer tile: 128 x 128, bottom-up, in a memory context.
struct tile {
    CBitmap bits;
    CDC dc;
    tile() {
        build_gamma_tables();
        bits.CreateSection(128, 128, qv::gui::dib_rows::bottom_up);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bits);
    }
    uint32_t at(int x, int y) const { return bits.GetPixel(x, y); }
};

// A colour image of one value.
struct colour_image : CSkinBitmap {
    colour_image(int w, int h, uint32_t value) : CSkinBitmap("img", 0) {
        Create(w, h);
        for (int i = 0; i < w * h; ++i) std::memcpy(pixels.data() + 4 * i, &value, 4);
    }
};

} // namespace

TEST(SkinGamma, TablesAndTheirInverse) {
    build_gamma_tables();
    const int32_t* g = gamma_table();
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[2], 0);
    EXPECT_EQ(g[3], 1);
    EXPECT_EQ(g[64], 783);
    EXPECT_EQ(g[128], 3597);
    EXPECT_EQ(g[192], 8776);
    EXPECT_EQ(g[254], 16243);
    EXPECT_EQ(g[255], 16384);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(linear_to_byte(g[i]), i == 1 || i == 2 ? 0 : i) << i;
    EXPECT_EQ(linear_to_byte(-5), 0);
    EXPECT_EQ(linear_to_byte(1 << 20), 255);
}

TEST(SkinBitmap, BlendsOverTheTile) {
    tile t;
    t.dc.FillSolidRect(CRect(0, 0, 128, 128), RGB(0, 0, 0));
    colour_image half(2, 2, 0x80FFFFFF); // white, T = 128
    half.GammaBlit(&t.dc, 10, 10, 2, 2, 0, 0);
    EXPECT_EQ(t.at(10, 10), 0xBABABAu); // 186: linear 8160
    half.AlphaBlit(&t.dc, 20, 10, 2, 2, 0, 0);
    EXPECT_EQ(t.at(21, 11), 0x7F7F7Fu); // 127
    EXPECT_EQ(t.at(22, 11), 0u);

    // Opaque and invisible pixels take the source or keep the tile.
    colour_image two(2, 1, 0x00123456);
    uint32_t invisible = 0xFF00FF00;
    std::memcpy(two.pixels.data() + 4, &invisible, 4);
    t.dc.FillSolidRect(CRect(30, 30, 40, 40), RGB(1, 2, 3));
    two.GammaBlit(&t.dc, 30, 30, 2, 1, 0, 0);
    EXPECT_EQ(t.at(30, 30), 0x123456u);
    EXPECT_EQ(t.at(31, 30), 0x010203u);

    // The viewport origin places the tile; the source stays in the image.
    t.dc.SetViewportOrg(-64, -64);
    colour_image red(4, 4, 0x00FF0000);
    red.AlphaBlit(&t.dc, 70, 70, 10, 10, 2, 2);
    EXPECT_EQ(t.at(6, 6), 0xFF0000u);
    EXPECT_EQ(t.at(7, 7), 0xFF0000u);
    EXPECT_EQ(t.at(8, 8), 0u); // beyond the image: untouched
}

TEST(SkinBitmap, TintPaintsThroughCoverage) {
    tile t;
    t.dc.FillSolidRect(CRect(0, 0, 128, 128), RGB(0, 0, 0));
    CSkinBitmap grey("g", 1);
    grey.width = 3;
    grey.height = 1;
    grey.pixels = {255, 0, 128, 0, 0, 0, 0};
    grey.TintBlit(&t.dc, 0, 0, 3, 1, 0, 0, RGB(255, 255, 255));
    EXPECT_EQ(t.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(t.at(1, 0), 0u);
    EXPECT_EQ(t.at(2, 0), 0xBABABAu); // half covered white over black, in linear light
    // A colour image is no coverage, and a grey one no colour copy.
    grey.AlphaBlit(&t.dc, 10, 0, 1, 1, 0, 0);
    EXPECT_EQ(t.at(10, 0), 0u);
}

TEST(SkinBitmap, CopiesAreClippedToTheClipBox) {
    tile t;
    t.dc.IntersectClipRect(20, 20, 60, 60);
    struct kase {
        const char* what;
        int x, y, w, h;
        bool draws;
        int cx = 0, cy = 0, cw = 0, ch = 0, csx = 0, csy = 0;
    };
    const kase cases[] = {
        {"inside", 30, 30, 10, 10, true, 30, 30, 10, 10, 0, 0},
        {"left of the clip", 0, 30, 20, 10, false},
        {"overlapping the left edge", 15, 30, 10, 10, true, 20, 30, 5, 10, 5, 0},
        {"overlapping the top edge", 30, 12, 10, 10, true, 30, 20, 10, 2, 0, 8},
        {"over the right and bottom edges", 55, 55, 10, 10, true, 55, 55, 5, 5, 0, 0},
        {"below the clip", 30, 70, 10, 10, false},
        {"empty", 30, 30, 0, 5, false},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        int x = c.x, y = c.y, w = c.w, h = c.h, sx = 0, sy = 0;
        ASSERT_EQ(CSkinBitmap::ClipCopy(&t.dc, x, y, w, h, sx, sy), c.draws);
        if (!c.draws) continue;
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
        EXPECT_EQ(w, c.cw);
        EXPECT_EQ(h, c.ch);
        EXPECT_EQ(sx, c.csx);
        EXPECT_EQ(sy, c.csy);
    }
}

TEST(SkinBitmap, AGreyTintStaysGrey) {
    // A tint without saturation is a grey colour: through any coverage over
    // a grey tile it stays grey, and full coverage gives that grey itself.
    tile t;
    t.dc.FillSolidRect(CRect(0, 0, 128, 128), RGB(90, 90, 90));
    CSkinBitmap cover("g", 1);
    cover.width = 5;
    cover.height = 1;
    cover.pixels = {255, 200, 128, 30, 0, 0, 0, 0, 0};
    int row = 0;
    for (int v : {0x20, 0x80, 0xC8}) {
        SCOPED_TRACE(v);
        cover.TintBlit(&t.dc, 0, ++row, 5, 1, 0, 0, RGB(v, v, v));
        EXPECT_EQ(t.at(0, row), uint32_t(v) * 0x010101u);
        for (int x = 1; x < 5; ++x) EXPECT_EQ(t.at(x, row), (t.at(x, row) & 0xFF) * 0x010101u) << x;
        EXPECT_NE(t.at(2, row), t.at(4, row)); // half covered: between the two
        EXPECT_EQ(t.at(4, row), 90u * 0x010101u);
    }
    // A colour tint keeps its channels in place (the colour is a COLORREF).
    cover.TintBlit(&t.dc, 0, 100, 1, 1, 0, 0, RGB(255, 0, 0));
    EXPECT_EQ(t.at(0, 100), 0xFF0000u);
}

TEST(SkinBitmap, GdiPictureBlacksOutWhatIsNotOpaque) {
    colour_image img(3, 2, 0x00123456);
    uint32_t half = 0x80FFFFFF, invisible = 0xFF00FF00;
    std::memcpy(img.pixels.data() + 4, &half, 4);
    std::memcpy(img.pixels.data() + 20, &invisible, 4);
    const CBitmap* b = img.MakeGdiBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSize(), CSize(3, 2));
    EXPECT_EQ(b->GetPixel(0, 0), 0x123456u);
    EXPECT_EQ(b->GetPixel(1, 0), 0u);
    EXPECT_EQ(b->GetPixel(2, 1), 0u);
    EXPECT_EQ(b->GetPixel(1, 1), 0x123456u);
    EXPECT_EQ(img.MakeGdiBitmap(), b); // made once

    // No picture for an image without pixels, nor for a grey one.
    img.Free();
    EXPECT_EQ(img.MakeGdiBitmap(), nullptr);
    CSkinBitmap grey("g", 1);
    grey.width = grey.height = 1;
    grey.pixels = {255, 0, 0, 0, 0};
    EXPECT_EQ(grey.MakeGdiBitmap(), nullptr);
}
