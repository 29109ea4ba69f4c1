/*
 * Draws its window text on the button face colour, with the alignment, wrapping and prefix
 * handling taken from the style bits at each paint.
 */
#include "framework/gui/CStatic.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

bool CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CWnd::Create("", text, style | WS_CHILD, rect, parent, id);
}

LRESULT CStatic::WindowProc(UINT message, WPARAM w, LPARAM l) {
    LRESULT r = CWnd::WindowProc(message, w, l);
    // The base class has stored the new text by now; without this repaint the old one would stay
    // on screen.
    if (message == WM_SETTEXT) Invalidate(false);
    return r;
}

void CStatic::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    CString text;
    GetWindowText(text);
    DWORD style = GetStyle();
    // The low four bits hold one type, not separate flags, so they are compared as a whole. Types
    // not named here are drawn left-aligned.
    UINT format = (style & 0xF) == SS_CENTER ? DT_CENTER : (style & 0xF) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    format |= (style & 0xF) == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    dc.SelectObject(qv::gui::control_font(this));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc.DrawText(text, &r, format);
}
