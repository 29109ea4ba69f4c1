/*
 * Paints the 3-D parts of controls from solid rectangles and single pixels. Frames are built by
 * nesting: an edge answers the rectangle left inside it, which goes to the next edge and, for a
 * button, last to the face fill. Enabled and disabled arrows share one routine that stacks bars of
 * growing length. The two font functions at the end only look up or make a font and draw nothing.
 */
#include "framework/gui/control_drawing.h"

#include "framework/gui/CWnd.h"
#include "framework/gui/system_metrics.h"

#include <algorithm>

namespace qv::gui {

// The right and bottom strips come last, so they own the top-right and bottom-left corner pixels.
// A rectangle one pixel wide comes back inverted, which counts as empty, so a nested call then
// paints nothing.
CRect draw_edge(CDC& dc, const CRect& r, COLORREF top_left, COLORREF bottom_right) {
    if (r.IsRectEmpty()) return r;
    dc.FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), top_left);
    dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), top_left);
    dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottom_right);
    dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), bottom_right);
    CRect in = r;
    in.DeflateRect(1, 1);
    return in;
}

void draw_button_face(CDC& dc, const CRect& r, bool pressed) {
    CRect in = r;
    if (pressed) {
        in = draw_edge(dc, in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
        in = draw_edge(dc, in, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
    } else {
        in = draw_edge(dc, in, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        in = draw_edge(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    if (!in.IsRectEmpty()) dc.FillSolidRect(in, GetSysColor(COLOR_BTNFACE));
}

CRect draw_popup_frame(CDC& dc, const CRect& r) {
    CRect in = draw_edge(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    return draw_edge(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

namespace {

void triangle(CDC& dc, const CRect& box, arrow_direction d, COLORREF colour, int shift) {
    // A 16 by 16 box gives a = 4: bars of 1, 3, 5 and 7 pixels from tip to base. The minimum of 2
    // keeps a tip and a base in a tiny box.
    int a = std::max(2, std::min(box.Width(), box.Height()) / 4);
    int cx = box.left + box.Width() / 2 + shift, cy = box.top + box.Height() / 2 + shift;
    for (int i = 0; i < a; ++i) {
        int half = i;
        switch (d) {
        case arrow_direction::up: dc.FillSolidRect(CRect(cx - half, cy - a / 2 + i, cx + half + 1, cy - a / 2 + i + 1), colour); break;
        case arrow_direction::down: dc.FillSolidRect(CRect(cx - half, cy + a / 2 - i, cx + half + 1, cy + a / 2 - i + 1), colour); break;
        case arrow_direction::left: dc.FillSolidRect(CRect(cx - a / 2 + i, cy - half, cx - a / 2 + i + 1, cy + half + 1), colour); break;
        case arrow_direction::right: dc.FillSolidRect(CRect(cx + a / 2 - i, cy - half, cx + a / 2 - i + 1, cy + half + 1), colour); break;
        }
    }
}

} // namespace

void draw_arrow(CDC& dc, const CRect& box, arrow_direction d, bool enabled) {
    if (!enabled) {
        // The highlight goes first, one pixel right and down, so the grey copy covers all but its
        // lower right rim.
        triangle(dc, box, d, GetSysColor(COLOR_BTNHIGHLIGHT), 1);
        triangle(dc, box, d, GetSysColor(COLOR_GRAYTEXT), 0);
        return;
    }
    triangle(dc, box, d, GetSysColor(COLOR_BTNTEXT), 0);
}

void draw_check_mark(CDC& dc, const CRect& box, COLORREF colour) {
    // A tick seven pixels wide and three thick.
    int x = box.left + (box.Width() - 7) / 2, y = box.top + (box.Height() - 7) / 2;
    for (int i = 0; i < 7; ++i) {
        // Tops run y + 2, 3, 4 down the short stroke, then y + 3, 2, 1, 0 up the long one.
        int top = i < 3 ? y + 2 + i : y + 4 - (i - 2);
        dc.FillSolidRect(CRect(x + i, top, x + i + 1, top + 3), colour);
    }
}

void draw_focus_rect(CDC& dc, const CRect& r, COLORREF colour) {
    if (r.IsRectEmpty()) return;
    for (int x = r.left; x < r.right; x += 2) {
        dc.SetPixel(x, r.top, colour);
        dc.SetPixel(x, r.bottom - 1, colour);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc.SetPixel(r.left, y, colour);
        dc.SetPixel(r.right - 1, y, colour);
    }
}

CFont* control_font(const CWnd* w) {
    CFont* f = w ? w->GetFont() : nullptr;
    return f ? f : static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
}

CFont* menu_font() {
    static CFont font;
    // The negative height asks for an em of 12 pixels, not a cell of 12.
    if (font.IsEmpty()) font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "sans-serif");
    return &font;
}

} // namespace qv::gui
