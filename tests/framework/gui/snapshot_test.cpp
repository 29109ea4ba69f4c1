/*
 * Draws small coloured windows and compares the composed result with golden pictures and with
 * single pixels. The tests create or restack windows, then pump so that pending paints run, and
 * only then take a snapshot. The scroll test instead reads its last pixel with no pump after the
 * scroll, so it sees moved pixels rather than repainted ones.
 */
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::gui_test;

namespace {

// A window that fills its client area and writes its name in it.
class swatch : public CWnd {
public:
    swatch(COLORREF fill, const char* label) : fill_(fill), label_(label) {}
    bool make(CWnd* parent, const CRect& r, DWORD style) {
        return Create("", label_, style | WS_VISIBLE, r, parent, 0);
    }

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(r, fill_);
        CFont f;
        f.CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&f);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.DrawText(label_, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        CPen pen(PS_SOLID, 2, RGB(255, 255, 0));
        dc.SelectObject(&pen);
        // The diagonal crosses the whole client area, so a wrong origin or clip shows in the
        // picture even where the fill is uniform.
        dc.MoveTo(0, r.bottom - 1);
        dc.LineTo(r.right, 0);
    }

private:
    COLORREF fill_;
    const char* label_;
};

} // namespace

TEST_F(gui_test, NestedChildWindowsSnapshot) {
    CBrush face(GetSysColor(COLOR_BTNFACE));
    CString cls = qv::gui::register_window_class(0, IDC_ARROW, &face);
    CWnd top;
    ASSERT_TRUE(top.CreateEx(WS_EX_CLIENTEDGE, cls, "Panel", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(40, 30, 240, 190),
                             nullptr, 0));
    swatch blue(RGB(40, 60, 200), "Blue"), red(RGB(200, 40, 40), "Red"), green(RGB(20, 150, 60), "Green");
    ASSERT_TRUE(blue.make(&top, CRect(10, 10, 110, 80), WS_CHILD | WS_BORDER));
    // Red and blue overlap at x 70 to 110, y 50 to 80 of the parent, so raising blue later changes
    // who owns that patch.
    ASSERT_TRUE(red.make(&top, CRect(70, 50, 180, 120), WS_CHILD));
    // Partly outside its parent: clipped to the blue window's client area.
    ASSERT_TRUE(green.make(&blue, CRect(50, 30, 140, 90), WS_CHILD));
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::snapshot(top.GetSafeHwnd()), "nested_windows");

    blue.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::snapshot(top.GetSafeHwnd()), "nested_windows_raised");

    // The screen shows the same window where it stands.
    CBitmap screen = hl->snapshot_screen();
    CBitmap alone = qv::gui::snapshot(top.GetSafeHwnd());
    // The window stands at (40, 30), hence the offset on the screen side. Stepping by 7 and 5
    // samples the picture instead of comparing each pixel.
    for (int y = 0; y < alone.GetHeight(); y += 7)
        for (int x = 0; x < alone.GetWidth(); x += 5) ASSERT_EQ(screen.GetPixel(40 + x, 30 + y), alone.GetPixel(x, y));
    EXPECT_EQ(screen.GetPixel(5, 5), qv::gui::pixel_from_colour(GetSysColor(COLOR_BACKGROUND)));
}

TEST_F(gui_test, ScrollWindowMovesPixelsAndChildren) {
    CWnd top;
    ASSERT_TRUE(top.Create("", "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    swatch child(RGB(0, 0, 255), "");
    ASSERT_TRUE(child.make(&top, CRect(10, 10, 20, 20), WS_CHILD));
    qv::gui::pump();
    {
        CClientDC dc(&top);
        // A single red pixel at (30, 5). Scrolling by (5, 3) must carry it to (35, 8).
        dc.FillSolidRect(CRect(30, 5, 31, 6), RGB(255, 0, 0));
    }
    top.ScrollWindow(5, 3);
    CRect update;
    EXPECT_TRUE(top.GetUpdateRect(&update));
    // The strips are 5 wide and 3 high, but GetUpdateRect gives one bounding box, and around both
    // that is the whole client area.
    EXPECT_EQ(update, CRect(0, 0, 60, 40)); // the uncovered strips, left and top
    CRect r;
    child.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(15, 13, 25, 23));
    CBitmap pic = qv::gui::snapshot(top.GetSafeHwnd());
    EXPECT_EQ(pic.GetPixel(35, 8), 0xFF0000u); // moved with the scroll, not yet repainted
}
