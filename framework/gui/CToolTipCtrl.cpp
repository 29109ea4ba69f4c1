/*
 * Follows the pointer from tool to tool and shows a text once it rests. relay() receives the
 * messages, compares the tool under the pointer with current_ and starts the show timer; when that
 * fires, show_now() fetches, measures and places the text, then starts the pop timer. popped_
 * keeps a dismissed tip away while the pointer stays on the same tool. hide() only takes the
 * window down, so each caller decides what becomes of current_ and popped_.
 */
#include "framework/gui/CToolTipCtrl.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/tool_tip_relay.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "framework/gui/window_system.h"

#include <algorithm>

namespace {
constexpr UINT_PTR show_timer = 1, pop_timer = 2;
constexpr int border = 1, pad_x = 3, pad_y = 1, below_pointer = 20;

// Keys count as presses too, so typing dismisses the tip.
bool is_press(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_NCLBUTTONDOWN ||
           m == WM_NCRBUTTONDOWN || m == WM_KEYDOWN;
}
} // namespace

CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl() = default;

bool CToolTipCtrl::Create(CWnd* owner, DWORD) {
    // The window starts hidden at one pixel square; show_now() gives it its real size and place.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, "", "", WS_POPUP, CRect(0, 0, 1, 1), owner,
                    0);
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    int old = max_width_;
    // Zero is kept as zero but, like -1, means no wrapping, since drawing and measuring test for a
    // width above zero.
    max_width_ = width < 0 ? -1 : width;
    return old;
}

void CToolTipCtrl::SetDelayTime(UINT which, int ms) {
    switch (which) {
    case TTDT_AUTOMATIC:
        initial_ = ms < 0 ? 500 : ms;
        // The ratios match the defaults: 500 ms gives 100 and 5000, and 200 ms gives 40 and 2000.
        reshow_ = initial_ / 5;
        autopop_ = initial_ * 10;
        break;
    case TTDT_INITIAL: initial_ = ms < 0 ? 500 : ms; break;
    case TTDT_RESHOW: reshow_ = ms < 0 ? 100 : ms; break;
    case TTDT_AUTOPOP: autopop_ = ms < 0 ? 5000 : ms; break;
    default: break;
    }
}

int CToolTipCtrl::GetDelayTime(UINT which) const {
    return which == TTDT_RESHOW ? reshow_ : which == TTDT_AUTOPOP ? autopop_ : initial_;
}

void CToolTipCtrl::Activate(bool active) {
    active_ = active;
    if (!active) hide();
}

void CToolTipCtrl::Pop() {
    hide();
    // Remembered only while there is a current tool. A show timer still pending then fires without
    // effect, because show_now() checks this flag.
    popped_ = current_.hit != -1;
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case TTM_SETMAXTIPWIDTH: return SetMaxTipWidth(int(l));
    case TTM_GETMAXTIPWIDTH: return max_width_;
    // The time is a signed 16-bit value: 0xFFFF reads as -1 and selects the default, and 32767 ms
    // is the longest.
    case TTM_SETDELAYTIME: SetDelayTime(UINT(w), int16_t(LOWORD(uintptr_t(l)))); return 0;
    case TTM_POP: Pop(); return 0;
    default: return CWnd::WindowProc(message, w, l);
    }
}

void CToolTipCtrl::relay(HWND window, UINT message, CPoint client, CPoint screen) {
    if (!GetSafeHwnd()) return;
    if (is_press(message)) {
        Pop();
        return;
    }
    tool t;
    // While inactive no window is asked, so the code below sees no tool and resets the state.
    CWnd* w = active_ ? CWnd::FromHandle(window) : nullptr;
    if (w) {
        TOOLINFO ti;
        INT_PTR hit = w->OnToolHitTest(client, &ti);
        if (hit != -1) {
            t.relay = window;
            t.hit = hit;
            t.window = ti.hwnd ? ti.hwnd : window;
            t.id = ti.uId;
            // The marker is compared as a pointer and must be ruled out before the text is copied,
            // since it is no readable address.
            t.callback = ti.lpszText == LPSTR_TEXTCALLBACK;
            if (!t.callback && ti.lpszText) t.text = ti.lpszText;
        }
    }
    if (t.hit == -1) {
        hide();
        KillTimer(show_timer);
        // Forgetting the tool means that leaving it and coming back counts as reaching a new one,
        // even after a press had dismissed its tip.
        current_ = tool();
        popped_ = false;
        return;
    }
    // The comparison leaves out the text, so a tool whose text changes under a still pointer keeps
    // the text first copied.
    if (!(t == current_)) {
        // Has to be read before hide(), or the short reshow delay would never be chosen.
        bool was_showing = IsWindowVisible();
        hide();
        current_ = t;
        popped_ = false;
        pointer_ = screen;
        SetTimer(show_timer, UINT(was_showing ? reshow_ : initial_));
        return;
    }
    // The pointer must rest before a tip shows.
    if (!IsWindowVisible() && !popped_ && screen != pointer_) {
        pointer_ = screen;
        // Each real movement restarts the wait, now with the full initial delay even if the
        // shorter one was running.
        SetTimer(show_timer, UINT(initial_));
    }
}

void CToolTipCtrl::window_gone(HWND window) {
    // Either handle going away makes the tool unusable: one was hit-tested, the other would be
    // asked for the text.
    if (current_.hit == -1 || (current_.relay != window && current_.window != window)) return;
    hide();
    KillTimer(show_timer);
    current_ = tool();
}

CString CToolTipCtrl::ask_text() {
    CWnd* to = CWnd::FromHandle(current_.window);
    if (!to) to = CWnd::FromHandle(current_.relay);
    if (!to) return CString();
    NMTTDISPINFO info;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = current_.id;
    info.hdr.code = TTN_NEEDTEXT;
    to->SendMessage(WM_NOTIFY, current_.id, LPARAM(&info));
    // The handler may have filled the buffer to the end, so the last byte is forced to zero. A
    // text set through lpszText wins over the buffer.
    info.szText[sizeof(info.szText) - 1] = 0;
    return CString(info.lpszText ? info.lpszText : info.szText);
}

void CToolTipCtrl::show_now() {
    if (current_.hit == -1 || popped_ || !CWnd::FromHandle(current_.relay)) return;
    CString text = current_.callback ? ask_text() : current_.text;
    // ask_text() runs another window's handler, which may have destroyed the tip, so its own
    // handle is checked again.
    if (text.IsEmpty() || !GetSafeHwnd()) return;
    CClientDC measure(nullptr);
    measure.SelectObject(qv::gui::menu_font());
    bool wrap = max_width_ > 0;
    CRect r(0, 0, wrap ? max_width_ : qv::gui::max_extent, 0);
    measure.DrawText(text, &r, DT_NOPREFIX | DT_CALCRECT | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
    // Padding and border count on both sides: a text of 60 by 13 gives a window of 68 by 17.
    int w = std::max(1, r.Width()) + 2 * (border + pad_x), h = std::max(1, r.Height()) + 2 * (border + pad_y);
    CSize screen = qv::gui::screen_size();
    CPoint at(pointer_.x, pointer_.y + below_pointer);
    if (at.x + w > screen.cx) at.x = screen.cx - w;
    // At the bottom the tip flips above the pointer instead of sliding over it: pointer at 760,
    // height 17 and screen height 768 give 741. At the right edge it only slides left.
    if (at.y + h > screen.cy) at.y = pointer_.y - h - 2;
    at.x = std::max(0, at.x);
    at.y = std::max(0, at.y);
    shown_ = text;
    SetWindowText(text);
    SetWindowPos(&wndTopMost, at.x, at.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
    SetTimer(pop_timer, UINT(autopop_));
}

void CToolTipCtrl::hide() {
    KillTimer(pop_timer);
    shown_.Empty();
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
}

void CToolTipCtrl::OnTimer(UINT_PTR id) {
    // Killing the timer first makes both timers fire once. An expired tip goes through Pop(), so
    // it stays away until the tool changes.
    KillTimer(id);
    if (id == show_timer) show_now();
    else if (id == pop_timer) Pop();
}

void CToolTipCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(r, GetSysColor(COLOR_INFOBK));
    CBrush frame(GetSysColor(COLOR_INFOTEXT));
    dc.FrameRect(&r, &frame);
    // The inset, font and wrapping must match those in show_now(), or the text would not fit the
    // size measured there.
    r.DeflateRect(border + pad_x, border + pad_y);
    dc.SelectObject(qv::gui::menu_font());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
    dc.DrawText(shown_, &r, DT_NOPREFIX | (max_width_ > 0 ? DT_WORDBREAK : DT_SINGLELINE));
}

namespace qv::gui {

std::unique_ptr<CWnd> make_tool_tip() {
    auto tip = std::make_unique<CToolTipCtrl>();
    tip->Create();
    return tip;
}

void tool_tip_relay(CWnd* tip, HWND window, UINT message, CPoint client, CPoint screen) {
    // The cast is unchecked: the window passed in must be one that make_tool_tip() made.
    static_cast<CToolTipCtrl*>(tip)->relay(window, message, client, screen);
}

void tool_tip_window_gone(CWnd* tip, HWND window) { static_cast<CToolTipCtrl*>(tip)->window_gone(window); }

CToolTipCtrl* layer_tool_tip() {
    window_system* s = window_system::get();
    return s ? static_cast<CToolTipCtrl*>(s->existing_tool_tip()) : nullptr;
}

} // namespace qv::gui
