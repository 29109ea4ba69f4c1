/*
 * Checks text measuring and drawing against fonts pinned in SetUp, so that exact pixel sizes can
 * be expected. Most tests draw the same text by two routes onto separate canvases and require
 * equal pixels, which avoids stored pictures. Extents and metrics measured first supply the
 * positions for the second route. The last test swaps the global font configuration for a missing
 * one and has to pin the fonts again before it can load a font.
 */
#include "framework/gui/CDC.h"
#include "framework/gui/font_system.h"
#include "framework/message_box.h"
#include "gui_fixture.h"
#include "pixel_art_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using qv::gui::test::canvas;

namespace {

class GuiText : public ::testing::Test {
protected:
    // Runs before each test, so a configuration changed by one test does not carry over into the
    // next.
    void SetUp() override { qv::gui::test::use_pinned_fonts(); }
};

// A negative height asks for the em size, a positive one for the whole cell. If the font cannot be
// loaded the result is an empty CFont, so callers that care test IsEmpty.
CFont make_font(const char* face, int height, int weight = FW_NORMAL, bool italic = false) {
    CFont f;
    f.CreateFont(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    return f;
}

bool same_pixels(const CBitmap& a, const CBitmap& b) {
    // Comparing sizes first keeps the loop below inside both bitmaps.
    if (a.GetSize() != b.GetSize()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Counts pixels that differ from the blank canvas colour, so faint edge pixels count as much as
// solid ones.
int ink_pixels(const CBitmap& b) {
    int n = 0;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) n += b.GetPixel(x, y) != qv::gui::test::paper;
    return n;
}

} // namespace

TEST_F(GuiText, PinnedArialExtentsAndMetrics) {
    CFont arial = make_font("Arial", -12);
    ASSERT_FALSE(arial.IsEmpty());
    canvas cv(10, 10);
    cv.dc.SelectObject(&arial);
    // Recorded with the pinned Liberation Sans.
    EXPECT_EQ(cv.dc.GetTextExtent("8"), CSize(7, 14));
    EXPECT_EQ(cv.dc.GetTextExtent("M"), CSize(10, 14));
    TEXTMETRIC tm;
    ASSERT_TRUE(cv.dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight, 14);
    EXPECT_EQ(cv.dc.GetTextExtent("").cx, 0);
    // Advances add up: two digits are exactly twice as wide as one, with no rounding or kerning
    // between them.
    EXPECT_EQ(cv.dc.GetTextExtent("88").cx, 2 * cv.dc.GetTextExtent("8").cx);

    // A positive height asks for the cell: ascent plus descent.
    CFont cell = make_font("Arial", 14);
    cv.dc.SelectObject(&cell);
    EXPECT_EQ(cv.dc.GetTextExtent("M"), CSize(10, 14));
}

TEST_F(GuiText, FacesResolveThroughThePinnedMapping) {
    std::vector<CString> families = qv::gui::font_families();
    for (const char* f : {"Arial", "Courier New", "Times New Roman", "Liberation Sans"})
        EXPECT_NE(std::find(families.begin(), families.end(), CString(f)), families.end()) << f;

    canvas cv(10, 10);
    // The font lives only inside the lambda, so it is deselected before returning; otherwise the
    // canvas would be left with a destroyed font selected.
    auto width_of = [&](const char* face, const char* text) {
        CFont f = make_font(face, -20);
        cv.dc.SelectObject(&f);
        int w = cv.dc.GetTextExtent(text).cx;
        cv.dc.SelectObject(static_cast<CFont*>(nullptr));
        return w;
    };
    // Unknown faces and the generic name get the sans face.
    EXPECT_EQ(width_of("No Such Face", "Mimi"), width_of("Arial", "Mimi"));
    EXPECT_EQ(width_of("sans-serif", "Mimi"), width_of("Arial", "Mimi"));
    // Courier New is the fixed-pitch face.
    EXPECT_EQ(width_of("Courier New", "iii"), width_of("Courier New", "MMM"));
    EXPECT_NE(width_of("Times New Roman", "Mimi"), width_of("Arial", "Mimi"));
    // Measured inline because width_of has no weight parameter. The bold font is deselected before
    // it goes, as there.
    EXPECT_NE(width_of("Arial", "Mimi"), [&] {
        CFont bold = make_font("Arial", -20, FW_BOLD);
        cv.dc.SelectObject(&bold);
        int w = cv.dc.GetTextExtent("Mimi").cx;
        cv.dc.SelectObject(static_cast<CFont*>(nullptr));
        return w;
    }());

    // Face names hold at most 31 bytes, never half a character.
    LOGFONT lf;
    lf.lfHeight = -12;
    // Cutting at 31 bytes would leave the lone lead byte C3 of a two-byte character, so that byte
    // must go too and 30 remain.
    std::string name = std::string(30, 'x') + "\xC3\xA9"; // 32 bytes, the last character split at 31
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    CFont longname;
    ASSERT_TRUE(longname.CreateFontIndirect(&lf));
    LOGFONT back;
    ASSERT_TRUE(longname.GetLogFont(&back));
    EXPECT_EQ(std::string(back.lfFaceName), std::string(30, 'x'));
}

TEST_F(GuiText, AlignmentsPlaceTheSameGlyphs) {
    CFont f = make_font("Arial", -16);
    // Each call returns a fresh canvas on the heap. Used as a temporary in a comparison, it lives
    // until the full expression ends, so its bitmap stays valid for same_pixels.
    auto draw = [&](UINT align, int x, int y) {
        auto cv = std::make_unique<canvas>(120, 40);
        cv->dc.SelectObject(&f);
        cv->dc.SetBkMode(TRANSPARENT);
        cv->dc.SetTextAlign(align);
        cv->dc.TextOut(x, y, "Wave 440");
        return cv;
    };
    CSize ext;
    {
        // Measuring does not depend on the bitmap's size, so one pixel is enough.
        canvas probe(1, 1);
        probe.dc.SelectObject(&f);
        ext = probe.dc.GetTextExtent("Wave 440");
    }
    TEXTMETRIC tm;
    {
        canvas probe(1, 1);
        probe.dc.SelectObject(&f);
        probe.dc.GetTextMetrics(&tm);
    }
    auto left = draw(TA_LEFT | TA_TOP, 10, 5);
    // Guards the comparisons that follow: without real ink, blank canvases would all count as
    // equal.
    EXPECT_GT(ink_pixels(left->bitmap), 50);
    EXPECT_TRUE(same_pixels(left->bitmap, draw(TA_RIGHT | TA_TOP, 10 + ext.cx, 5)->bitmap));
    EXPECT_TRUE(same_pixels(left->bitmap, draw(TA_CENTER | TA_TOP, 10 + ext.cx / 2, 5)->bitmap));
    // Each variant moves the reference point by what its alignment takes back: the ascent for the
    // baseline, the full height for the bottom.
    EXPECT_TRUE(same_pixels(left->bitmap, draw(TA_LEFT | TA_BASELINE, 10, 5 + tm.tmAscent)->bitmap));
    EXPECT_TRUE(same_pixels(left->bitmap, draw(TA_LEFT | TA_BOTTOM, 10, 5 + tm.tmHeight)->bitmap));

    // DrawText's alignments land where TextOut would put them.
    auto boxed = [&](UINT format) {
        auto cv = std::make_unique<canvas>(120, 40);
        cv->dc.SelectObject(&f);
        cv->dc.SetBkMode(TRANSPARENT);
        CRect r(0, 0, 120, 40);
        cv->dc.DrawText("Wave 440", &r, format);
        return cv;
    };
    EXPECT_TRUE(same_pixels(boxed(DT_LEFT)->bitmap, draw(TA_LEFT, 0, 0)->bitmap));
    EXPECT_TRUE(same_pixels(boxed(DT_RIGHT)->bitmap, draw(TA_LEFT, 120 - ext.cx, 0)->bitmap));
    EXPECT_TRUE(same_pixels(boxed(DT_CENTER)->bitmap, draw(TA_LEFT, (120 - ext.cx) / 2, 0)->bitmap));
    // Centring halves the free space in integers, so the expected position must divide the same
    // way: (120 - width) / 2, not 60 - width / 2, which can differ by one for an odd width.
    EXPECT_TRUE(same_pixels(boxed(DT_CENTER | DT_VCENTER | DT_SINGLELINE)->bitmap,
                            draw(TA_LEFT, (120 - ext.cx) / 2, (40 - ext.cy) / 2)->bitmap));
    EXPECT_TRUE(same_pixels(boxed(DT_BOTTOM | DT_SINGLELINE)->bitmap, draw(TA_LEFT, 0, 40 - ext.cy)->bitmap));
    // "&" marks a mnemonic unless asked not to; "&&" is one "&".
    EXPECT_FALSE(same_pixels(boxed(DT_LEFT)->bitmap, [&] {
        auto cv = std::make_unique<canvas>(120, 40);
        cv->dc.SelectObject(&f);
        CRect r(0, 0, 120, 40);
        cv->dc.DrawText("&Wave 440", &r, DT_LEFT);
        return cv;
    }()->bitmap));
}

TEST_F(GuiText, WordBreakSingleLineAndCalcRect) {
    CFont f = make_font("Arial", -12);
    canvas cv(200, 100);
    cv.dc.SelectObject(&f);
    int line = cv.dc.GetTextExtent("x").cy;
    // The width of the first two words fixes the wrap point: a box of this width plus 2 holds them
    // but not the third.
    int two = cv.dc.GetTextExtent("alpha beta").cx;
    struct wrap_case {
        const char* text;
        UINT format;
        int width;
        int lines;
    };
    const wrap_case cases[] = {
        {"alpha beta gamma", DT_WORDBREAK, two + 2, 2},
        {"alpha beta gamma", DT_WORDBREAK, 1000, 1},
        {"alpha beta gamma", DT_WORDBREAK, 5, 3},          // a word wider than the box stays whole
        {"alpha beta gamma", DT_WORDBREAK | DT_SINGLELINE, 5, 1},
        {"one\ntwo\r\nthree", 0, 1000, 3},
        {"one\ntwo\r\nthree", DT_SINGLELINE, 1000, 1},
        {"", DT_WORDBREAK, 100, 0},
    };
    for (const wrap_case& c : cases) {
        CRect r(0, 0, c.width, 0);
        // With DT_CALCRECT nothing is drawn; the rectangle is resized to the text and the height
        // returned. It starts with height 0, so a correct height must come from the call.
        int h = cv.dc.DrawText(c.text, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(h, c.lines * line) << c.text << " " << c.format;
        EXPECT_EQ(r.Height(), c.lines * line) << c.text;
    }
    // The rectangle enters 2 wider than the text and must shrink to the longest line.
    CRect r(0, 0, two + 2, 0);
    cv.dc.DrawText("alpha beta gamma", &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(r.Width(), two); // the widest line

    // Wrapped lines are the words drawn line by line.
    canvas wrapped(200, 60), by_hand(200, 60);
    for (canvas* c : {&wrapped, &by_hand}) {
        c->dc.SelectObject(&f);
        c->dc.SetBkMode(TRANSPARENT);
    }
    // The same wrap width, shifted by a margin of 4. The lines by hand therefore start at (4, 4)
    // and one line height below.
    CRect box(4, 4, 4 + two + 2, 60);
    wrapped.dc.DrawText("alpha beta gamma", &box, DT_WORDBREAK);
    by_hand.dc.TextOut(4, 4, "alpha beta");
    by_hand.dc.TextOut(4, 4 + line, "gamma");
    EXPECT_TRUE(same_pixels(wrapped.bitmap, by_hand.bitmap));
}

TEST_F(GuiText, OpaqueAndClippedText) {
    CFont f = make_font("Arial", -20);
    canvas cv(80, 30);
    cv.dc.SelectObject(&f);
    cv.dc.SetBkColor(RGB(0, 0, 0));
    CRect r(10, 5, 30, 25);
    cv.dc.SetBkMode(TRANSPARENT);
    // ETO_OPAQUE fills the rectangle even in transparent mode. Text and fill are both black, so
    // the rectangle must be uniformly black, and any glyph that escapes the clip shows on white.
    // PtInRect leaves out the right and bottom edges, like the fill.
    cv.dc.ExtTextOut(12, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWW");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ(cv.bitmap.GetPixel(x, y), r.PtInRect({x, y}) ? 0u : 0xFFFFFFu) << x << "," << y;

    // An opaque background mode fills the text's cell.
    canvas cell(80, 30);
    cell.dc.SelectObject(&f);
    cell.dc.SetBkColor(RGB(0, 0, 255));
    CSize ext = cell.dc.GetTextExtent("Hi");
    cell.dc.TextOut(3, 2, "Hi");
    EXPECT_EQ(cell.bitmap.GetPixel(3, 2), 0x0000FFu);
    // The last pixel inside the cell, at extent minus one; the next check takes the first one to
    // its right.
    EXPECT_EQ(cell.bitmap.GetPixel(3 + ext.cx - 1, 2 + ext.cy - 1), 0x0000FFu);
    EXPECT_EQ(cell.bitmap.GetPixel(3 + ext.cx, 2), 0xFFFFFFu);
}

TEST_F(GuiText, TextPaintedInTilesEqualsTextPaintedWhole) {
    CFont small = make_font("Arial", -12), big = make_font("Times New Roman", -37, FW_BOLD, true);
    // Sets the modes, colours and fonts it relies on at each use, because the tiled run calls it
    // repeatedly on one DC and the last call left it opaque with the big font.
    auto paint = [&](CDC& dc) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SelectObject(&small);
        CRect r(5, 100, 295, 200);
        dc.DrawText("Cutoff 1200 Hz  Resonance 0.7  Envelope amount and a long line that wraps", &r,
                    DT_WORDBREAK | DT_CENTER);
        dc.SelectObject(&big);
        dc.SetTextColor(RGB(200, 30, 60));
        dc.TextOut(90, 110, "Tiles");
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(10, 200, 10));
        dc.TextOut(110, 20, "g|Wy");
    };
    canvas whole(300, 200);
    paint(whole.dc);

    canvas tiled(300, 200);
    CBitmap tile;
    ASSERT_TRUE(tile.CreateSection(128, 128, qv::gui::dib_rows::bottom_up));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    mem.SelectObject(&tile);
    // Tiles start at x 0, 128 and 256 and at y 0 and 128. The last column is 44 wide and the last
    // row 72 high.
    for (int y = 0; y < 200; y += 128)
        for (int x = 0; x < 300; x += 128) {
            int w = std::min(128, 300 - x), h = std::min(128, 200 - y);
            // The shifted origin lets paint use whole-picture coordinates. The old clip must be
            // dropped before the new one is set, since IntersectClipRect can only narrow it and
            // neighbouring tiles do not overlap.
            mem.SetViewportOrg(-x, -y);
            mem.SelectClipRgn(nullptr);
            mem.IntersectClipRect(x, y, x + w, y + h);
            CBrush white(RGB(255, 255, 255));
            // The one bitmap serves all tiles, so the previous tile's pixels must be wiped first.
            mem.FillRect(CRect(x, y, x + w, y + h), &white);
            paint(mem);
            // Back to the plain origin, so that source point (0, 0) means the tile's own corner in
            // the copy.
            mem.SetViewportOrg(0, 0);
            tiled.dc.BitBlt(x, y, w, h, &mem, 0, 0, SRCCOPY);
        }
    EXPECT_GT(ink_pixels(whole.bitmap), 500);
    EXPECT_TRUE(same_pixels(whole.bitmap, tiled.bitmap));
}

TEST_F(GuiText, AFontThatCannotLoadDrawsNothingAndMeasuresZero) {
    canvas cv(40, 20);
    CFont never; // not made
    cv.dc.SelectObject(&never);
    cv.dc.TextOut(0, 0, "text");
    EXPECT_EQ(cv.dc.GetTextExtent("text"), CSize(0, 0));
    EXPECT_EQ(ink_pixels(cv.bitmap), 0);

    qv::scoped_capture sink;
    // From here fonts fail to load. Two attempts follow, and the capture must hold a single
    // message for both.
    qv::gui::set_fontconfig_file("/no/such/fonts.conf");
    CFont missing = make_font("Arial", -12);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_TRUE(make_font("Arial", -12).IsEmpty());
    EXPECT_EQ(sink.sink.count(), 1u); // said once
    qv::gui::test::use_pinned_fonts();
    EXPECT_FALSE(make_font("Arial", -12).IsEmpty());
    EXPECT_TRUE(make_font("Arial", -20000).IsEmpty());
}
