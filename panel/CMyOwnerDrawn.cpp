/*
 * Gives an object that draws itself a real child window and passes painting, keys, mouse and menu
 * requests to it. In the key, button and menu handlers the owner acts first and the CWndOb base
 * follows. Open tells the owner once the base has opened, and Close tells it before the base
 * closes. The owner can go before the widget does, so each use of it is preceded by a null test.
 */
#include "panel/CMyOwnerDrawn.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

namespace {
constexpr UINT parent_dc_style = 0x80;
} // namespace

CMyOwnerDrawn::CMyOwnerDrawn(hasOwnerDrawn* owner, bool ask_view) : owner_drawn_widget(owner, ask_view, this) {
    SetFlags(VF_MENU_FROM_PARENT | VF_FILL_CELL_HEIGHT | VF_FILL_CELL_WIDTH, true);
    SetRect(CRect(CPoint(), owner ? owner->GetSize() : CSize()));
}

CMyOwnerDrawn::~CMyOwnerDrawn() {
    Close();
    // Close comes first, while the owner is still known and can be told that the widget closes.
    forget_owner();
    if (GetSafeHwnd()) DestroyWindow();
}

void CMyOwnerDrawn::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    // The owner is dropped before anything else is done with the notification, so no later event
    // reaches an object that has gone.
    if (source_leaves(notifier, code)) forget_owner();
    if (code == NOTIFY_CONTENTS_CHANGED) {
        CWndOb::Invalidate(true);
        return;
    }
    CWndOb::OnNotify(notifier, code, datum);
}

void CMyOwnerDrawn::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    if (owner()) owner()->OnKeyDown(this, key, repeat, flags);
    CWndOb::OnKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    if (owner()) owner()->OnKeyUp(this, key, repeat, flags);
    CWndOb::OnKeyUp(key, repeat, flags);
}

void CMyOwnerDrawn::FillContextMenu(CMenu* menu, int x, int y) {
    if (owner()) owner()->FillContextMenu(this, menu, x, y);
    CWndOb::FillContextMenu(menu, x, y);
}

void CMyOwnerDrawn::Close() {
    // This test gives the owner one OnWidgetClosed for each opening, though the destructor calls
    // Close again.
    if (!IsOpen()) return;
    if (owner()) owner()->OnWidgetClosed(this);
    CWndOb::Close();
}

void CMyOwnerDrawn::Open() {
    CWndOb* ancestor = GetWndOb();
    CWnd* parent = ancestor ? ancestor->GetWnd() : nullptr;
    // A window is made only inside a live parent window and only if there is none yet. The visual
    // opens and the owner is told in either case.
    if (parent && parent->GetSafeHwnd() && !GetSafeHwnd()) {
        const CString window_class = qv::gui::register_window_class(
            parent_dc_style, IDC_ARROW, static_cast<HBRUSH>(static_cast<CBrush*>(GetStockObject(BLACK_BRUSH))));
        CreateEx(0, window_class.c_str(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, GetRectInWindow(), parent,
                 control_id);
    }
    CWndOb::Open();
    if (owner()) owner()->OnWidgetOpened(this);
}

LRESULT CMyOwnerDrawn::WindowProc(UINT message, WPARAM w, LPARAM l) {
    // For key messages the low word of l is the repeat count and the high word holds the scan code
    // and key flags: 0x001E0001 gives repeat 1 and flags 0x1E.
    const UINT repeat = LOWORD(uintptr_t(l)), flags = HIWORD(uintptr_t(l));
    switch (message) {
    // The window's own key handlers share the visual's signatures: route
    // here so each key is handled once.
    case WM_KEYDOWN: OnKeyDown(UINT(w), repeat, flags); return DefWindowProc(message, w, l);
    case WM_KEYUP: OnKeyUp(UINT(w), repeat, flags); return DefWindowProc(message, w, l);
    default: return CWnd::WindowProc(message, w, l);
    }
}

void CMyOwnerDrawn::OnPaint() {
    // The paint DC is made even without an owner, because it validates the window; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (owner()) owner()->Paint(this, &dc);
}

void CMyOwnerDrawn::OnLButtonDown(UINT flags, CPoint p) {
    if (owner()) owner()->OnLButtonDown(this, flags, p.x, p.y);
    CWndOb::OnLButtonDown(flags, p.x, p.y);
}

void CMyOwnerDrawn::OnLButtonUp(UINT flags, CPoint p) {
    if (owner()) owner()->OnLButtonUp(this, flags, p.x, p.y);
    CWndOb::OnLButtonUp(flags, p.x, p.y);
}

void CMyOwnerDrawn::OnMouseMove(UINT flags, CPoint p) {
    if (owner()) owner()->OnMouseMove(this, flags, p.x, p.y);
}
