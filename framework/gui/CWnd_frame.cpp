// The default non-client drawing: borders, edges, the caption and the
// scroll bars, in the system colours.
#include "framework/gui/CWnd.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_system.h"

namespace {

// Draws a one-pixel bevel and shrinks r by a pixel on each side, so calls can be nested: (0, 0,
// 100, 50) becomes (1, 1, 99, 49). The bottom and right lines come last and own the corners they
// share with the top and left.
void edge(CDC& dc, CRect& r, COLORREF top_left, COLORREF bottom_right) {
    dc.FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), top_left);
    dc.FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), top_left);
    dc.FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottom_right);
    dc.FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), bottom_right);
    r.DeflateRect(1, 1);
}

} // namespace

// Works from the outside in: r is what remains inside the parts drawn so far, so the order of the
// blocks decides where each one lands.
void CWnd::OnNcPaint() {
    qv::gui::window_system* s = qv::gui::window_system::get();
    qv::gui::window_node* n = s ? s->find(hwnd_) : nullptr;
    if (!n) return;
    DWORD style = n->style, ex = n->ex_style;
    CWindowDC dc(this);
    CRect r(0, 0, n->rect.Width(), n->rect.Height());
    CRect client = s->client_in_window(n);
    // Without this the face colour fill below, which covers everything inside the outer edge,
    // would wipe the client area.
    dc.ExcludeClipRect(client);
    if (style & (WS_THICKFRAME | WS_DLGFRAME)) {
        int width = GetSystemMetrics((style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME);
        edge(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
        // The edge already took one pixel, so a frame 4 wide leaves 3 to take off here.
        r.DeflateRect(width - 1, width - 1);
    } else if (style & WS_BORDER) {
        CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
        dc.FrameRect(&r, &frame);
        r.DeflateRect(1, 1);
    }
    // WS_CAPTION is made of more than one bit, so all must be present; a plain dialog frame shares
    // one of them and gets no caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        CRect cap(r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION));
        dc.FillSolidRect(cap, GetSysColor(COLOR_ACTIVECAPTION));
        CFont font;
        font.CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "sans-serif");
        CFont* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
        CRect text = cap;
        text.left += 4;
        dc.DrawText(n->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font is destroyed at the end of this block, so it must be out of the context first.
        dc.SelectObject(old);
        r.top = cap.bottom;
    }
    if (ex & WS_EX_CLIENTEDGE) {
        edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        edge(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    if (ex & WS_EX_STATICEDGE) edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The bars take their places from the layer, not from r, so drawing matches the layer's own
    // geometry.
    if (style & WS_VSCROLL) qv::gui::draw_scroll_bar(dc, s->scroll_bar_rect(n, SB_VERT), true, n->bars[SB_VERT]);
    if (style & WS_HSCROLL) qv::gui::draw_scroll_bar(dc, s->scroll_bar_rect(n, SB_HORZ), false, n->bars[SB_HORZ]);
    // Two bars leave a square at the bottom right that neither covers.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        dc.FillSolidRect(CRect(client.right, client.bottom, r.right, r.bottom), GetSysColor(COLOR_BTNFACE));
}
