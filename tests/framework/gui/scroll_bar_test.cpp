#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using qv::gui::test::gui_test;

namespace {

// Moves its bars as a scrolling panel does: lines by 10, pages by the
// distance from the limit to the maximum, the thumb where it is dragged.
class scroller : public CWnd {
public:
    std::vector<UINT> codes;

protected:
    void OnVScroll(UINT code, UINT pos, CWnd*) override { scroll(SB_VERT, code, int(pos)); }
    void OnHScroll(UINT code, UINT pos, CWnd*) override { scroll(SB_HORZ, code, int(pos)); }

private:
    void scroll(int bar, UINT code, int thumb) {
        codes.push_back(code);
        SCROLLINFO si;
        GetScrollInfo(bar, &si);
        int cur = si.nPos, limit = GetScrollLimit(bar), delta = 0;
        switch (code) {
        case SB_LINEUP: delta = -10; break;
        case SB_LINEDOWN: delta = 10; break;
        case SB_PAGEUP: delta = limit - si.nMax; break;
        case SB_PAGEDOWN: delta = si.nMax - limit; break;
        case SB_THUMBTRACK: delta = thumb - cur; break;
        default: break;
        }
        delta = std::clamp(delta, -cur, limit - cur);
        if (delta) SetScrollPos(bar, cur + delta);
    }
};

struct bars : gui_test {
    scroller w;
    void SetUp() override {
        gui_test::SetUp();
        // Client 183 x 133; the vertical bar at x 183..200: arrows 0..17 and
        // 116..133, the track between.
        ASSERT_TRUE(w.Create("", "s", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, CRect(0, 0, 200, 150), nullptr, 0));
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = 62;
        si.nPage = 12;
        si.nPos = 0;
        w.SetScrollInfo(SB_VERT, &si);
        w.SetScrollInfo(SB_HORZ, &si);
        qv::gui::pump();
    }
    CRect thumb() { // the thumb's rows, found from the picture
        CBitmap pic = qv::gui::snapshot(w.GetSafeHwnd());
        uint32_t face = qv::gui::pixel_from_colour(GetSysColor(COLOR_BTNFACE));
        int top = -1, bottom = -1;
        for (int y = 17; y < 116; ++y)
            if (pic.GetPixel(191, y) == face) (top < 0 ? top : bottom) = y, bottom = y;
        return CRect(183, top - 2, 200, bottom + 3); // the face, and its two-pixel edges

    }
};

} // namespace

TEST_F(bars, EachCodeMovesThePositionAsAScrollingPanelExpects) {
    EXPECT_EQ(w.GetScrollLimit(SB_VERT), 51);
    struct step {
        const char* what;
        CPoint at;
        int pos;
    };
    const step steps[] = {
        {"down arrow", {191, 125}, 10}, {"up arrow", {191, 5}, 0},     {"up arrow at 0", {191, 5}, 0},
        {"page down", {191, 100}, 11},  {"page down", {191, 100}, 22}, {"page up", {191, 20}, 11},
        {"page up", {191, 20}, 0},
    };
    for (const step& s : steps) {
        w.codes.clear();
        hl->click(s.at);
        EXPECT_EQ(w.GetScrollPos(SB_VERT), s.pos) << s.what;
        EXPECT_EQ(w.codes.back(), SB_ENDSCROLL) << s.what;
    }
    // The thumb dragged past the end stops at the limit.
    w.codes.clear();
    CRect t = thumb();
    ASSERT_GT(t.Height(), 10);
    hl->drag(t.CenterPoint(), {191, 300}, 5);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 51);
    ASSERT_GE(w.codes.size(), 3u);
    EXPECT_EQ(w.codes.front(), SB_THUMBTRACK);
    EXPECT_EQ(w.codes[w.codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(w.codes.back(), SB_ENDSCROLL);
    EXPECT_EQ(thumb().bottom, 116);
    hl->click({191, 125});
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 51);

    // The horizontal bar is the same on its own axis.
    hl->click({175, 141});
    EXPECT_EQ(w.GetScrollPos(SB_HORZ), 10);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 51);
}

TEST_F(bars, HeldArrowsRepeatOnTheLayersClock) {
    w.codes.clear();
    hl->move_to({191, 125});
    hl->press();
    EXPECT_EQ(w.codes, (std::vector<UINT>{SB_LINEDOWN}));
    hl->advance(399);
    EXPECT_EQ(w.codes.size(), 1u);
    hl->advance(1);
    hl->advance(50);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 30);
    hl->move_to({100, 50}); // off the arrow: no more repeats
    hl->advance(200);
    hl->release();
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 30);
    EXPECT_EQ(w.codes.back(), SB_ENDSCROLL);
}

TEST_F(bars, RangesArePutRightAndBarsThatCannotScrollHide) {
    CRect client;
    w.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 183, 133));
    w.SetScrollRange(SB_VERT, 40, 10); // swapped
    int lo = 0, hi = 0;
    w.GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 40);
    EXPECT_EQ(w.SetScrollPos(SB_VERT, 500), 10); // answers the old position
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 29); // 40 - 12 + 1
    w.SetScrollPos(SB_VERT, -5);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 10);

    // A page covering the whole range: the bar goes and the client grows.
    SCROLLINFO si;
    si.fMask = SIF_PAGE;
    si.nPage = 100;
    w.SetScrollInfo(SB_VERT, &si);
    EXPECT_FALSE(w.GetStyle() & WS_VSCROLL);
    w.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 200);
    // Unless it is kept, disabled.
    si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    w.SetScrollInfo(SB_VERT, &si);
    EXPECT_TRUE(w.GetStyle() & WS_VSCROLL);
    w.codes.clear();
    hl->click({191, 125});
    EXPECT_TRUE(w.codes.empty());
    w.ShowScrollBar(SB_BOTH, false);
    w.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 200, 150));
}

TEST_F(bars, ScrollBarsSnapshot) {
    w.SetScrollPos(SB_VERT, 20);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = 10;
    si.nPage = 20; // cannot scroll: kept, disabled
    w.SetScrollInfo(SB_HORZ, &si);
    hl->move_to({191, 125});
    hl->press(); // the down arrow held
    qv::gui::test::expect_golden(qv::gui::snapshot(w.GetSafeHwnd()), "scroll_bars");
    hl->release();
}
