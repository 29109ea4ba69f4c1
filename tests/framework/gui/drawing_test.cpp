/*
 * Draws on small bitmaps and checks single pixels or the whole picture as rows of text, where # is
 * black, . is untouched paper and ? is another colour. The tests fix the edge rules: which end
 * points, borders and pixel centres belong to a shape. They also cover how clip regions and
 * viewport origins combine, and how rows lie in a bitmap's memory. The last ones deal with refused
 * sizes, a device context without a bitmap, and images loaded from the resource table.
 */
#include "framework/gui/CDC.h"
#include "framework/gui/icon_image.h"
#include "framework/gui/png_codec.h"
#include "framework/gui/system_metrics.h"
#include "framework/resources.h"
#include "gui_fixture.h"
#include "pixel_art_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::art;
using qv::gui::test::art_text;
using qv::gui::test::canvas;
using rows = std::vector<std::string>;

TEST(GuiDrawing, OnePixelLinesLeaveTheirEndPointOut) {
    struct line_case {
        const char* name;
        CPoint from, to;
        rows expected;
    };
    // Sloped lines take the nearest pixel. In the shallow case y is 1 + x / 3: x 2 gives 1.67 and
    // so row 2, x 5 gives 2.67 and so row 3. The end at x 6 is left out.
    const line_case cases[] = {
        {"right", {1, 1}, {5, 1}, {"......", ".####.", "......", "......", "......", "......"}},
        {"left", {5, 1}, {1, 1}, {"......", "..####", "......", "......", "......", "......"}},
        {"down", {2, 0}, {2, 4}, {"..#...", "..#...", "..#...", "..#...", "......", "......"}},
        {"up", {2, 5}, {2, 1}, {"......", "......", "..#...", "..#...", "..#...", "..#..."}},
        {"down right", {0, 0}, {4, 4}, {"#.....", ".#....", "..#...", "...#..", "......", "......"}},
        {"up left", {5, 5}, {1, 1}, {"......", "......", "..#...", "...#..", "....#.", ".....#"}},
        {"down left", {5, 0}, {1, 4}, {".....#", "....#.", "...#..", "..#...", "......", "......"}},
        {"up right", {0, 5}, {4, 1}, {"......", "......", "...#..", "..#...", ".#....", "#....."}},
        {"shallow", {0, 1}, {6, 3}, {"......", "##....", "..###.", ".....#", "......", "......"}},
        {"steep", {1, 0}, {3, 6}, {".#....", ".#....", "..#...", "..#...", "..#...", "...#.."}},
    };
    for (const line_case& c : cases) {
        canvas cv(6, 6);
        cv.dc.MoveTo(c.from);
        cv.dc.LineTo(c.to);
        EXPECT_EQ(art(cv.bitmap), c.expected) << c.name << "\n" << art_text(cv.bitmap);
        // The position moves to the end point although that pixel isn't drawn, so a following
        // LineTo starts on it and leaves no gap.
        EXPECT_EQ(cv.dc.GetCurrentPosition(), c.to) << c.name;
    }
}

TEST(GuiDrawing, PolylineJoinsSegmentsAndAWidePenIsRoundCapped) {
    canvas cv(7, 5);
    CPoint path[] = {{1, 1}, {5, 1}, {5, 4}};
    cv.dc.Polyline(path, 3);
    // The corner (5, 1) is drawn as the start of the second segment; the last point (5, 4) stays
    // empty.
    EXPECT_EQ(art(cv.bitmap), (rows{".......", ".#####.", ".....#.", ".....#.", "......."})) << art_text(cv.bitmap);

    canvas wide(11, 7);
    CPen pen(PS_SOLID, 3, 0);
    wide.dc.SelectObject(&pen);
    wide.dc.MoveTo(2, 3);
    wide.dc.LineTo(8, 3);
    // Three pixels wide around y 3 gives rows 2 to 4, and the caps reach one pixel past both ends,
    // x 1 to 9. Unlike a thin line, this one covers its end point.
    EXPECT_EQ(art(wide.bitmap), (rows{"...........", "...........", ".#########.", ".#########.", ".#########.",
                                      "...........", "..........."}))
        << art_text(wide.bitmap);
}

TEST(GuiDrawing, FillRectFollowsTheViewportAndATwoRectangleClip) {
    canvas cv(10, 6);
    CRgn left, right, both;
    left.CreateRectRgn(0, 0, 4, 6);
    right.CreateRectRgn(6, 0, 10, 3);
    both.CombineRgn(&left, &right, RGN_OR);
    EXPECT_EQ(cv.dc.SelectClipRgn(&both), COMPLEXREGION);
    cv.dc.SetViewportOrg(2, 1);
    CBrush black(RGB(0, 0, 0));
    // With the origin at (2, 1) this covers device x 2 to 7 and y 1 to 4. The clip removes x 4 and
    // 5 throughout, and x 6 and 7 from y 3 down.
    cv.dc.FillRect(CRect(0, 0, 6, 4), &black);
    EXPECT_EQ(art(cv.bitmap), (rows{"..........", "..##..##..", "..##..##..", "..##......", "..##......", ".........."}))
        << art_text(cv.bitmap);

    CRect box;
    cv.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(-2, -1, 8, 5)); // logical: device minus the origin
    EXPECT_TRUE(cv.dc.RectVisible(CRect(4, 0, 5, 1)));   // device (6, 1)
    EXPECT_FALSE(cv.dc.RectVisible(CRect(2, 0, 4, 5)));  // device x 4..5, between the two
    EXPECT_FALSE(cv.dc.RectVisible(CRect(4, 2, 8, 4)));  // device right part below y 3

    // The clip stays in device units when the origin moves afterwards.
    cv.dc.SetViewportOrg(0, 0);
    cv.dc.IntersectClipRect(0, 0, 3, 6);
    cv.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 3, 6));
    // A null region removes the clip, so the box becomes the whole 10 x 6 bitmap again.
    cv.dc.SelectClipRgn(nullptr);
    cv.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 10, 6));
}

TEST(GuiDrawing, BitBltBetweenTopDownAndBottomUpSections) {
    CBitmap up;
    ASSERT_TRUE(up.CreateSection(4, 3, qv::gui::dib_rows::bottom_up));
    // Each value tells where it came from: 0x102 is x 1, y 1. A pixel copied from the wrong row or
    // column is thus easy to name.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) up.SetPixel(x, y, uint32_t(0x100 * y + x + 1));
    // Memory starts at the bottom row of a bottom-up section.
    EXPECT_EQ(up.GetBits()[0], 0x201u);
    // Four pixels of four bytes each. The stride is in bytes, while GetBits is indexed by pixel.
    EXPECT_EQ(up.GetStride(), 16);

    CBitmap down;
    ASSERT_TRUE(down.CreateSection(5, 4));
    CDC src, dst;
    src.CreateCompatibleDC(nullptr);
    dst.CreateCompatibleDC(nullptr);
    src.SelectObject(&up);
    dst.SelectObject(&down);
    // Source (1, 0) lands on (1, 1), so 0x002 to 0x004 go to row 1 and 0x102 to 0x104 to row 2.
    // The picture stays upright though the two memories run in opposite directions.
    ASSERT_TRUE(dst.BitBlt(1, 1, 3, 2, &src, 1, 0, SRCCOPY));
    EXPECT_EQ(down.GetBits()[0], 0u); // top row of a top-down section
    EXPECT_EQ(down.GetPixel(1, 1), 0x002u);
    EXPECT_EQ(down.GetPixel(3, 1), 0x004u);
    EXPECT_EQ(down.GetPixel(1, 2), 0x102u);
    EXPECT_EQ(down.GetPixel(3, 2), 0x104u);
    // The pixels just right of and just below the copied block must stay untouched.
    EXPECT_EQ(down.GetPixel(4, 1), 0u);
    EXPECT_EQ(down.GetPixel(1, 3), 0u);

    // And back, under a viewport origin on the source, past the source's edge.
    CBitmap back;
    back.CreateSection(3, 3, qv::gui::dib_rows::bottom_up);
    CDC out;
    out.CreateCompatibleDC(nullptr);
    out.SelectObject(&back);
    dst.SetViewportOrg(1, 1);
    ASSERT_TRUE(out.BitBlt(0, 0, 3, 3, &dst, 2, 2, SRCCOPY)); // device (3, 3) onwards of a 5 x 4 source
    // Only (3, 3) and (4, 3) lie inside the source, and both are 0 because the first copy ended at
    // row 2. The rest has no source pixels and stays 0, yet the call succeeds.
    EXPECT_EQ(back.GetPixel(0, 0), 0u);
    EXPECT_EQ(back.GetPixel(2, 0), 0u);
    EXPECT_EQ(out.BitBlt(0, 0, 1, 1, &dst, 0, 0, 0x00EE0086), false); // only plain copies
}

TEST(GuiDrawing, PolygonFillsPixelCentresByTheFillMode) {
    canvas cv(8, 8);
    CBrush black(RGB(0, 0, 0));
    cv.dc.SelectObject(&black);
    // Without a pen no outline is drawn over the border, so the picture shows the fill rule alone.
    cv.dc.SelectStockObject(NULL_PEN);
    CPoint tri[] = {{1, 1}, {7, 1}, {1, 7}};
    cv.dc.Polygon(tri, 3);
    // The hypotenuse x + y = 8 passes between pixel centres: row 1 keeps x 1..5.
    EXPECT_EQ(art(cv.bitmap), (rows{"........", ".#####..", ".####...", ".###....", ".##.....", ".#......", "........",
                                    "........"}))
        << art_text(cv.bitmap);

    // A square gone round twice: even-odd leaves it empty, winding fills it.
    CPoint twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // The path circles the square twice in the same direction, so each inside point has a winding
    // count of 2: even, hence empty for one mode, and not zero, hence filled for the other.
    canvas alt(5, 5), wind(5, 5);
    for (canvas* c : {&alt, &wind}) {
        c->dc.SelectObject(&black);
        c->dc.SelectStockObject(NULL_PEN);
    }
    // Only wind changes its mode; alt relies on even-odd being the default.
    wind.dc.SetPolyFillMode(WINDING);
    alt.dc.Polygon(twice, 8);
    wind.dc.Polygon(twice, 8);
    EXPECT_EQ(art(alt.bitmap), (rows{".....", ".....", ".....", ".....", "....."}));
    EXPECT_EQ(art(wind.bitmap), (rows{"####.", "####.", "####.", "####.", "....."}));

    // With the pen, the outline closes on the first point.
    canvas outlined(6, 6);
    CPoint sq[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    outlined.dc.SelectStockObject(NULL_BRUSH);
    outlined.dc.Polygon(sq, 4);
    // The outline includes the points at 4, whereas a fill without a pen stops one pixel short of
    // its right and bottom edges, as in the square above.
    EXPECT_EQ(art(outlined.bitmap), (rows{"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}));
}

TEST(GuiDrawing, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    canvas cv(7, 6);
    CBrush grey(RGB(1, 2, 3));
    cv.dc.SelectObject(&grey);
    cv.dc.Rectangle(1, 1, 6, 5);
    // Right and bottom are exclusive: the outline runs over x 1 to 5 and y 1 to 4, and the brush
    // fills what lies inside it.
    EXPECT_EQ(art(cv.bitmap), (rows{".......", ".#####.", ".#???#.", ".#???#.", ".#####.", "......."}));
    canvas nopen(5, 4);
    nopen.dc.SelectObject(&grey);
    nopen.dc.SelectStockObject(NULL_PEN);
    // Without a pen the shape loses one more column and row: a 4 x 3 rectangle fills 3 x 2 pixels.
    nopen.dc.Rectangle(0, 0, 4, 3);
    EXPECT_EQ(art(nopen.bitmap), (rows{"???..", "???..", ".....", "....."}));
}

TEST(GuiDrawing, BadSizesAndMissingSurfacesDrawNothing) {
    qv::gui::test::use_pinned_fonts();
    CBitmap b;
    EXPECT_FALSE(b.CreateSection(0, 5));
    EXPECT_FALSE(b.CreateSection(5, -1));
    EXPECT_FALSE(b.CreateSection(16385, 1));
    // A refused size leaves the bitmap empty. The largest side accepted is 16384, as the next line
    // shows.
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.CreateSection(16384, 1));

    CDC dc; // nothing selected: every call is harmless
    dc.CreateCompatibleDC(nullptr);
    CBrush black(RGB(0, 0, 0));
    dc.FillRect(CRect(0, 0, 10, 10), &black);
    dc.MoveTo(0, 0);
    dc.LineTo(10, 10);
    dc.TextOut(0, 0, "text");
    // 0xFFFFFFFF reports failure; a colour with its top byte at 0 can't be mistaken for it.
    EXPECT_EQ(dc.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dc.SetPixel(0, 0, 0), 0xFFFFFFFFu);

    // Far outside the surface, lines and fills write nothing outside it.
    canvas cv(4, 4);
    cv.dc.SetViewportOrg(-100000, 50000);
    // In device units this runs from x -100000 to 100000, across the canvas, but at y 50000, far
    // below it. Clipping has to cope with such large numbers.
    cv.dc.FillRect(CRect(0, 0, 200000, 10), &black);
    cv.dc.SetViewportOrg(0, 0);
    CPen wide(PS_SOLID, 5, 0);
    cv.dc.SelectObject(&wide);
    cv.dc.MoveTo(-40, -40);
    cv.dc.LineTo(-20, -20);
    EXPECT_EQ(art(cv.bitmap), (rows{"....", "....", "....", "...."}));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(cv.dc.GetDeviceCaps(BITSPIXEL), 32);
}

TEST(GuiDrawing, IconsAndBitmapsFromTheResourceTable) {
    // A 16 x 16 icon whose left half is transparent.
    qv::gui::rgba_image icon;
    icon.width = icon.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) icon.pixels.push_back(x < 8 ? 0x00FF0000u : 0xFF0000FFu);
    // The static registrations are given pointers into these vectors, so the bytes must outlast
    // the test body.
    static std::vector<unsigned char> icon_png, bitmap_png;
    ASSERT_TRUE(qv::gui::encode_png(icon, icon_png));
    static const qv::resource_registration icon_res("ICON", 9901, icon_png.data(), icon_png.size());
    qv::gui::rgba_image pic;
    pic.width = 3;
    pic.height = 2;
    pic.pixels = {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};
    ASSERT_TRUE(qv::gui::encode_png(pic, bitmap_png));
    static const qv::resource_registration bitmap_res("BITMAP", 9902, bitmap_png.data(), bitmap_png.size());

    HICON h = LoadIcon(9901);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadIcon(9901), h); // kept
    EXPECT_EQ(LoadIcon(9999), nullptr);
    canvas cv(20, 20);
    cv.dc.SetViewportOrg(2, 2);
    ASSERT_TRUE(cv.dc.DrawIcon(0, 0, h));
    // The icon starts at (2, 2), so this is its pixel (1, 3), in the transparent half. Device (12,
    // 5) is its pixel (10, 3), in the opaque half, and (18, 18) is just past its last pixel at 17.
    EXPECT_EQ(cv.bitmap.GetPixel(3, 5), 0xFFFFFFu); // transparent: the paper shows
    EXPECT_EQ(cv.bitmap.GetPixel(12, 5), 0x0000FFu);
    EXPECT_EQ(cv.bitmap.GetPixel(18, 18), 0xFFFFFFu);

    CBitmap b;
    ASSERT_TRUE(b.LoadBitmap(9902));
    EXPECT_EQ(b.GetSize(), CSize(3, 2));
    // Pixel (1, 1) is entry 1 * 3 + 1 = 4 of the list; the alpha byte is gone from the value read
    // back.
    EXPECT_EQ(b.GetPixel(1, 1), 0x0D0E0Fu);
    EXPECT_FALSE(CBitmap().LoadBitmap(9999));
}
