// Message dispatch to the handlers, and the default handling.
#include "framework/gui/CWnd.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_system.h"

using qv::gui::window_node;
using qv::gui::window_system;

namespace {

UINT key_flags(LPARAM l) { return HIWORD(uintptr_t(l)); }
UINT key_repeat(LPARAM l) { return LOWORD(uintptr_t(l)); }

} // namespace

// Unpacks each message into a virtual handler's arguments. Messages that come from controls are
// offered to the control first, then to this window, and what nobody takes ends in DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM w, LPARAM l) {
    // No member of this object is touched after a handler returns: the
    // handler may have deleted it.
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCT*>(l));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY: OnNcDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<CDC*>(w));
    case WM_NCPAINT: OnNcPaint(); return 0;
    case WM_SIZE: OnSize(UINT(w), GET_X_LPARAM(l), GET_Y_LPARAM(l)); return 0;
    case WM_MOVE: OnMove(GET_X_LPARAM(l), GET_Y_LPARAM(l)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(w != 0, UINT(l)); return 0;
    case WM_ENABLE: OnEnable(w != 0); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(HWND(w))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(HWND(w))); return 0;
    // The other window comes in l here, while the two focus messages carry it in w.
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(HWND(l))); return 0;
    case WM_MOUSEMOVE: OnMouseMove(UINT(w), lparam_to_point(l)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(w), lparam_to_point(l)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(UINT(w), lparam_to_point(l)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(UINT(w), lparam_to_point(l)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(w), lparam_to_point(l)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(UINT(w), lparam_to_point(l)); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(UINT(w), lparam_to_point(l)); return 0;
    case WM_MBUTTONUP: OnMButtonUp(UINT(w), lparam_to_point(l)); return 0;
    case WM_MOUSEWHEEL:
        return OnMouseWheel(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), lparam_to_point(l));
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(HWND(w)), lparam_to_point(l)); return 0;
    case WM_SETCURSOR: return OnSetCursor(FromHandle(HWND(w)), LOWORD(uintptr_t(l)), HIWORD(uintptr_t(l)));
    case WM_KEYDOWN: OnKeyDown(UINT(w), key_repeat(l), key_flags(l)); return 0;
    case WM_KEYUP: OnKeyUp(UINT(w), key_repeat(l), key_flags(l)); return 0;
    case WM_CHAR: OnChar(UINT(w), key_repeat(l), key_flags(l)); return 0;
    case WM_TIMER: OnTimer(UINT_PTR(w)); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode();
    case WM_CANCELMODE: OnCancelMode(); return 0;
    case WM_COMMAND: {
        LRESULT r = 0;
        // l is the control's handle; 0 means that the command came from no control, so there is
        // nothing to reflect.
        if (l) {
            CWnd* control = FromHandle(HWND(l));
            if (control && control->OnChildNotify(message, w, l, &r)) return r;
        }
        return OnCommand(w, l) ? 0 : DefWindowProc(message, w, l);
    }
    case WM_NOTIFY: {
        LRESULT r = 0;
        auto* hdr = reinterpret_cast<const NMHDR*>(l);
        CWnd* control = hdr ? FromHandle(hdr->hwndFrom) : nullptr;
        if (control && control->OnChildNotify(message, w, l, &r)) return r;
        return OnNotify(w, l, &r) ? r : DefWindowProc(message, w, l);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
        // Notices of controls: reflected to the control first.
        LRESULT r = 0;
        HWND from = 0;
        // The window's own bars send no control handle, so from is 0 and the handler gets a null
        // bar.
        if (message == WM_HSCROLL || message == WM_VSCROLL) from = HWND(l);
        else if (message == WM_DRAWITEM && l) from = reinterpret_cast<const DRAWITEMSTRUCT*>(l)->hwndItem;
        else if (CWnd* item = GetDlgItem(int(w))) from = item->GetSafeHwnd();
        CWnd* control = FromHandle(from);
        // The check against this keeps a message that names the window itself from being reflected
        // back to it as if it were a child control.
        if (control && control != this && control->OnChildNotify(message, w, l, &r)) return r;
        // The position travels in 16 bits, so only 0 to 65535 fits. A handler for a longer range
        // should read the position through GetScrollInfo.
        if (message == WM_HSCROLL) OnHScroll(LOWORD(w), HIWORD(w), control);
        else if (message == WM_VSCROLL) OnVScroll(LOWORD(w), HIWORD(w), control);
        else return DefWindowProc(message, w, l);
        return 0;
    }
    default: return DefWindowProc(message, w, l);
    }
}

// Also called directly by the default handlers, to pass a message on without entering WindowProc
// again. The node may be missing, so each case that uses it checks first.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM w, LPARAM l) {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(hwnd_) : nullptr;
    switch (message) {
    case WM_SETTEXT:
        if (!n) return 0;
        n->text = l ? reinterpret_cast<const char*>(l) : "";
        // Only a full caption shows the text in the frame, so other windows must repaint changed
        // text themselves.
        if ((n->style & WS_CAPTION) == WS_CAPTION) {
            n->nc_dirty = true;
            s->damage_all(n);
        }
        return 1;
    case WM_GETTEXTLENGTH: return n ? n->text.GetLength() : 0;
    case WM_SETFONT:
        if (!n) return 0;
        n->font = reinterpret_cast<CFont*>(w);
        // l is the redraw flag given to SetFont.
        if (l) s->invalidate(n, nullptr, true);
        return 0;
    case WM_GETFONT: return n ? LRESULT(n->font) : 0;
    case WM_NCLBUTTONDOWN:
        if (n && (w == HTVSCROLL || w == HTHSCROLL))
            s->begin_scroll_track(n, w == HTVSCROLL ? SB_VERT : SB_HORZ, lparam_to_point(l));
        return 0;
    // Each step sends to the parent, whose own handler may take the message or fall back to here
    // and climb further. The climb ends with 0 at a root or at a parent without an object.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Unhandled, they climb to the parent.
        if (n && n->parent && n->parent->wnd) return s->send(n->parent->id, message, w, l);
        return 0;
    case WM_SETCURSOR: {
        if (!n) return 0;
        // Parents are asked before the window itself, and as each one's default does the same, the
        // outermost ancestor decides first. A nonzero answer stops the rest.
        if (n->parent && s->send(n->parent->id, WM_SETCURSOR, w, l)) return 1;
        // w names the window under the pointer throughout the climb, so an ancestor reaching this
        // line answers 0 and leaves the cursor to that window.
        if (HWND(w) != hwnd_) return 0;
        // The class cursor holds for the client area only; frame and scroll bars show the arrow.
        s->display().cursor_changed(LOWORD(uintptr_t(l)) == HTCLIENT ? n->cls.cursor : IDC_ARROW);
        return 1;
    }
    default: return 0;
    }
}

void CWnd::OnNcDestroy() {
    // Must come before PostNcDestroy, which may delete this object: with the handle already 0 the
    // destructor has no window left to destroy. An override that does not call this version leaves
    // a stale handle behind.
    hwnd_ = 0;
    PostNcDestroy();
}

// Making and dropping the paint context is what marks the area as painted; without it the window
// would stay due for painting.
void CWnd::OnPaint() { CPaintDC dc(this); }

bool CWnd::OnEraseBkgnd(CDC* dc) {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(hwnd_) : nullptr;
    // False tells the caller that the background still needs erasing.
    if (!n || !dc || !n->cls.has_brush) return false;
    CRect box;
    // Filling the clip box limits the work to the area being repainted.
    dc->GetClipBox(&box);
    CBrush brush(n->cls.brush);
    dc->FillRect(&box, &brush);
    return true;
}

// An override that does not call this version gets no WM_CONTEXTMENU from a right click. The point
// arrives in client coordinates and is sent on in screen ones.
void CWnd::OnRButtonUp(UINT, CPoint p) {
    ClientToScreen(&p);
    SendMessage(WM_CONTEXTMENU, WPARAM(hwnd_), point_to_lparam(p));
}

bool CWnd::OnMouseWheel(UINT flags, short delta, CPoint screen) {
    // Packs the arguments back as they came. The uint16_t step keeps a negative delta in its 16
    // bits: -120 becomes 65416, which reads back as -120. Using SendMessage here would call this
    // handler again without end.
    return DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, unsigned(uint16_t(delta))), point_to_lparam(screen)) != 0;
}

void CWnd::OnContextMenu(CWnd* wnd, CPoint screen) {
    // wnd is passed on unchanged, so an ancestor still learns which window was clicked.
    DefWindowProc(WM_CONTEXTMENU, WPARAM(wnd ? wnd->GetSafeHwnd() : 0), point_to_lparam(screen));
}

bool CWnd::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
    // The hit code goes in the low word and the message in the high one, the order in which
    // WindowProc took them apart.
    return DefWindowProc(WM_SETCURSOR, WPARAM(wnd ? wnd->GetSafeHwnd() : 0), MAKELPARAM(hit, message)) != 0;
}
