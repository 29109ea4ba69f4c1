/*
 * Connects a real window to the visuals it hosts by turning window messages into calls that route
 * keys, paint, show menus and supply tool tips. Key messages end in WindowProc; the others go on
 * to CWnd.
 */
#include "panel/CVisualWnd.h"

#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/window_dc.h"

CVisualWnd::~CVisualWnd() { Close(); }

bool CVisualWnd::CreateIn(CWnd* parent, const CRect& rect, DWORD style) {
    return CreateEx(0, "", "", style, rect, parent, 0);
}

bool CVisualWnd::CreateIn(native_window parent, const CRect& rect, DWORD style) {
    return CreateEx(0, "", "", style, rect, parent, 0);
}

LRESULT CVisualWnd::WindowProc(UINT message, WPARAM w, LPARAM l) {
    // The low word of l holds the repeat count and the high word the key flags; only the three key
    // cases use them.
    const UINT repeat = LOWORD(uintptr_t(l)), flags = HIWORD(uintptr_t(l));
    switch (message) {
    case WM_KEYDOWN: RouteKeyDown(UINT(w), repeat, flags); return 0;
    case WM_KEYUP: RouteKeyUp(UINT(w), repeat, flags); return 0;
    case WM_CHAR: RouteChar(UINT(w), repeat, flags); return 0;
    default: return CWnd::WindowProc(message, w, l);
    }
}

int CVisualWnd::OnCreate(CREATESTRUCT*) {
    EnableToolTips(true);
    return 0;
}

void CVisualWnd::OnPaint() {
    CPaintDC dc(this);
    PaintBuffered(&dc);
}

void CVisualWnd::OnCaptureChanged(CWnd* next) {
    // Capture passing to this same window is no loss.
    if (next != this) OnCaptureLost();
}

void CVisualWnd::OnContextMenu(CWnd*, CPoint screen) {
    CPoint client = screen;
    ScreenToClient(&client);
    ShowContextMenu(client, screen);
}

INT_PTR CVisualWnd::OnToolHitTest(CPoint p, TOOLINFO* info) const {
    // The hook is const but ToolHitTest is not, hence the cast.
    return const_cast<CVisualWnd*>(this)->ToolHitTest(p, info);
}

bool CVisualWnd::OnNotify(WPARAM, LPARAM l, LRESULT*) {
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    if (!hdr || hdr->code != TTN_NEEDTEXT) return false;
    return OnToolTipNeedText(reinterpret_cast<NMTTDISPINFO*>(l));
}

bool CVisualWnd::OnCommand(WPARAM w, LPARAM l) {
    // Menu choices have both parts zero; accelerators carry 1 in the high word and are left
    // unhandled too.
    if (l != 0 || HIWORD(w) != 0) return false; // a control's notice
    RouteMenuCommand(LOWORD(w));
    return true;
}
