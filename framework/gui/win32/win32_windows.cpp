// The Windows backend's windows: class, procedure, pictures and input.

#include <windows.h>
#include <windowsx.h>

#include "framework/gui/win32/handle_ledger.h"
#include "framework/gui/win32/win32_handles.h"
#include "framework/gui/win32/win32_windows.h"
#include "framework/win32/win32_text.h"

#include <algorithm>

namespace qv::gui::win32 {

namespace {

// The one set of windows of this copy of the library, which its class's
// procedure serves.
win32_windows*& live_windows() {
    // Does not own the object: open() sets it once the class is registered and the destructor
    // clears it. While it is null, the procedure leaves messages to DefWindowProcW.
    static win32_windows* w = nullptr;
    return w;
}

HWND hwnd(window_handle w) {
    return reinterpret_cast<HWND>(w);
}
window_handle handle_of(HWND w) {
    return reinterpret_cast<window_handle>(w);
}

LRESULT CALLBACK editor_window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp);

} // namespace

// Nested in the class so that the free window procedure can reach the private handle_message().
// What that leaves unhandled goes to DefWindowProcW with the arguments unchanged.
struct win32_windows::access {
    static LRESULT call(win32_windows& ws, HWND w, UINT message, WPARAM wp, LPARAM lp) {
        bool handled = false;
        LRESULT r = ws.handle_message(handle_of(w), message, wp, lp, handled);
        return handled ? r : DefWindowProcW(w, message, wp, lp);
    }
};

namespace {

LRESULT CALLBACK editor_window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    // Told before the null test and apart from windows_, so the ledger also hears of windows the
    // system destroys along with a parent.
    if (message == WM_NCDESTROY) handle_ledger::window_gone(w);
    win32_windows* ws = live_windows();
    if (!ws) return DefWindowProcW(w, message, wp, lp);
    return win32_windows::access::call(*ws, w, message, wp, lp);
}

} // namespace

std::unique_ptr<win32_windows> win32_windows::open(CString* error) {
    // Only one object can live at a time, because the procedure finds its object through this
    // single pointer.
    if (live_windows()) {
        if (error) *error = "the windows of this library are in use";
        return nullptr;
    }
    std::unique_ptr<win32_windows> ws(new win32_windows);
    ws->class_name_ = ::qv::win32::to_utf16(win32_window_class());
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = editor_window_proc;
    c.hInstance = handle_ledger::module();
    c.lpszClassName = ws->class_name_.c_str();
    // No background brush: our pixels cover it all. No CS_DBLCLKS: the
    // layer tells double clicks itself.
    if (!RegisterClassExW(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        if (error)
            *error =
                "the window class cannot be registered (" + ::qv::win32::error_text(GetLastError()) + ")";
        return nullptr;
    }
    // Must be set before any window is made, since creating one already calls the procedure.
    live_windows() = ws.get();
    return ws;
}

win32_windows::~win32_windows() {
    // Children go with their roots.
    std::vector<window_handle> roots;
    // The handles are copied first, because destroy() erases from windows_ and would invalidate
    // the loop's iterators.
    for (auto& [w, s] : windows_)
        if (!s.child) roots.push_back(w);
    for (window_handle w : roots) destroy(w);
    // Takes whatever records remain, starting from begin() again each time since the erased
    // iterator cannot be advanced.
    for (auto it = windows_.begin(); it != windows_.end(); it = windows_.begin()) destroy_child(it->first);
    live_windows() = nullptr;
    // Comes after the destroys: the system refuses to unregister a class that still has windows.
    UnregisterClassW(class_name_.c_str(), handle_ledger::module());
}

bool win32_windows::is_window(window_handle w) {
    return w && IsWindow(hwnd(w));
}

bool win32_windows::client_origin(window_handle w, CPoint& screen) {
    POINT p{0, 0};
    // Maps the client area's corner (0, 0) to the screen. On failure, screen keeps its old value.
    if (!is_window(w) || !ClientToScreen(hwnd(w), &p)) return false;
    screen = CPoint(p.x, p.y);
    return true;
}

CSize win32_windows::screen_size() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

window_handle win32_windows::create_root(window_handle parent, window_handle owner, const CRect& r,
                                         bool popup) {
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (popup ? WS_POPUP : WS_CHILD);
    // Menus, lists and tips never take the activation from the host.
    DWORD ex = popup ? WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE : 0;
    // The last argument means the owner for WS_POPUP and the parent for WS_CHILD. It also decides
    // how r is read: screen coordinates for a popup, the parent's client area for a child.
    HWND w = handle_ledger::create_window(ex, class_name_.c_str(), style, r.left, r.top, r.Width(),
                                          r.Height(), hwnd(popup ? owner : parent));
    if (!w) return 0;
    // Recorded only after creation returns, so messages sent during creation find no record and
    // get the default handling.
    windows_[handle_of(w)].popup = popup;
    return handle_of(w);
}

void win32_windows::place(window_handle w, const CRect& r) {
    if (!windows_.count(w)) return;
    SetWindowPos(hwnd(w), nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void win32_windows::show(window_handle w, bool on) {
    auto it = windows_.find(w);
    if (it == windows_.end()) return;
    // A popup is also raised to the top of the z-order, while an embedded root keeps its place
    // among the host's windows. Neither way of showing activates the window.
    if (!on)
        ShowWindow(hwnd(w), SW_HIDE);
    else if (it->second.popup)
        SetWindowPos(hwnd(w), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        ShowWindow(hwnd(w), SW_SHOWNA);
}

void win32_windows::destroy(window_handle w) {
    if (!windows_.count(w)) return; // gone already, with the host's window
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns. releasing_ marks that message as
    // our own doing, so no capture_lost is queued for a window about to go.
    if (capture_ == w) {
        releasing_ = true;
        ReleaseCapture();
        releasing_ = false;
        capture_ = 0;
        grabbing_ = false;
        buttons_ = 0;
    }
    // Its children's records go with it; the system destroys them.
    for (auto it = windows_.begin(); it != windows_.end();)
        it = it->second.child && GetAncestor(hwnd(it->first), GA_PARENT) == hwnd(w) ? windows_.erase(it)
                                                                                    : std::next(it);
    // The record goes before the window, so messages sent during DestroyWindow find nothing here
    // and queue no input. The search for children above has to come earlier still, as it asks the
    // system for their parent.
    windows_.erase(w);
    DestroyWindow(hwnd(w));
}

void win32_windows::set_picture(window_handle w, const picture& p) {
    auto it = windows_.find(w);
    // Stores the pointer and sizes only. Nothing is drawn until repaint() or the system causes a
    // WM_PAINT, and the pixels must stay valid until another picture replaces them.
    if (it != windows_.end()) it->second.shown = p;
}

void win32_windows::repaint(window_handle w, const std::vector<CRect>& rects) {
    if (!windows_.count(w)) return;
    for (const CRect& r : rects) {
        RECT rc{r.left, r.top, r.right, r.bottom};
        InvalidateRect(hwnd(w), &rc, FALSE);
    }
    // Sends WM_PAINT straight to the procedure, past the message queue, so the picture is read
    // before this returns. With nothing invalid, no message is sent.
    UpdateWindow(hwnd(w));
}

namespace {

// The picture's part r (window coordinates) into the DC: only its rows travel.
void draw_picture(HDC dc, const picture& p, CRect r) {
    // Clips to the picture, so a window larger than its picture never makes the code read past the
    // pixels.
    r.IntersectRect(r, CRect(0, 0, p.width, p.height));
    if (!p.pixels || r.IsRectEmpty()) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // Describes only the band of rows in r, not the whole picture. A positive height means the
    // rows are stored bottom-up, a negative one top-down.
    bi.bmiHeader.biHeight = p.bottom_up ? r.Height() : -r.Height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // The band's first row in memory. With height 100 and r covering rows 20 to 50, top-down
    // starts at row 20; bottom-up starts at 100 - 50 = 50, which holds image row 49, the lowest of
    // the band.
    const int first_row = p.bottom_up ? p.height - r.bottom : r.top;
    const uint32_t* rows = p.pixels + size_t(first_row) * size_t(p.width);
    // The source x stays r.left because the band keeps full-width rows. The source y and first
    // scan line are 0 because rows already points at the band.
    SetDIBitsToDevice(dc, r.left, r.top, DWORD(r.Width()), DWORD(r.Height()), r.left, 0, 0, UINT(r.Height()),
                      rows, &bi, DIB_RGB_COLORS);
}

} // namespace

void win32_windows::paint(window_handle w, window_state& s) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region even if no picture is set yet; without it the system
    // would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd(w), &ps);
    // The DC's clip keeps to the update region: the damaged part only.
    if (s.child)
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    else
        draw_picture(dc, s.shown,
                     CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
    EndPaint(hwnd(w), &ps);
}

intptr_t win32_windows::handle_message(window_handle w, unsigned message, uintptr_t wp, intptr_t lp,
                                       bool& handled) {
    auto it = windows_.find(w);
    if (it == windows_.end()) return 0; // made but not yet recorded, or gone
    window_state& s = it->second;
    // Set up front for the cases that return. Those that break out of the switch reach the end,
    // where it is cleared again and DefWindowProcW decides the result.
    handled = true;
    switch (message) {
    case WM_PAINT:
        paint(w, s);
        return 0;
    case WM_PRINTCLIENT:
        // The caller supplies the DC in wp, and there is no update region to go by, so the whole
        // picture is drawn.
        if (!s.child)
            draw_picture(reinterpret_cast<HDC>(wp), s.shown, CRect(0, 0, s.shown.width, s.shown.height));
        return 0;
    case WM_ERASEBKGND:
        // Nonzero says the background is dealt with, so nothing shows between erasing and
        // painting.
        return 1;
    case WM_NCDESTROY:
        // A record still exists here only if the system took the window down, for instance with
        // the host's; destroy() and destroy_child() erase theirs first. After the erase, s and it
        // must not be used.
        if (capture_ == w) capture_ = 0, grabbing_ = false;
        windows_.erase(it);
        handled = false;
        return 0;
    case WM_MOUSEACTIVATE:
        // The click still arrives as a mouse message; only the activation is refused.
        if (s.popup) return MA_NOACTIVATE;
        break;
    case WM_GETDLGCODE:
        // Claims Tab, arrows and the other keys that a host's dialog would otherwise use for its
        // own navigation.
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETCURSOR:
        // The low word of lp is the hit-test code. Outside the client area, and over a child, the
        // default handling picks the cursor.
        if (LOWORD(lp) != HTCLIENT || s.child) break;
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor_)));
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        if (s.child) break;
        pointer(w, message, lp);
        if (message == WM_MOUSEWHEEL) {
            // pointer() queues exactly one event per call, so back() is this message's. The delta
            // is signed: one notch towards the user gives -120.
            native_input& e = queued_.back();
            e.wheel_delta = GET_WHEEL_DELTA_WPARAM(wp);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Lost to another window, not given up by us nor passed to one of ours.
        if (w == capture_ && !releasing_ && !windows_.count(handle_of(reinterpret_cast<HWND>(lp)))) {
            // With capture_ and buttons_ cleared, a button released later is still reported but no
            // longer tries to release the capture. A zero lp, meaning no window took over, counts
            // as a loss too.
            capture_ = 0;
            grabbing_ = false;
            buttons_ = 0;
            native_input e;
            e.what = native_input::kind::capture_lost;
            e.window = w;
            queue(e);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        native_input e;
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        e.what = down ? native_input::kind::key_down : native_input::kind::key_up;
        e.window = w;
        e.key = unsigned(wp);
        e.repeat = std::max(1, int(LOWORD(lp)));
        // Bit 30 tells that the key was down before the message. It is set on every key-up as
        // well, hence the test of down.
        e.auto_repeat = down && (lp & (1 << 30)) != 0;
        queue(e);
        // The host's keys (Alt with a letter, F10) still reach its menus.
        handled = message == WM_KEYDOWN || message == WM_KEYUP;
        return 0;
    }
    case WM_CHAR: {
        const wchar_t unit = wchar_t(wp);
        // Characters beyond U+FFFF come as two WM_CHAR messages. The first half is kept without
        // queuing an event: 0xD83D, then 0xDE00, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // second half with no first becomes U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00) {
            high_surrogate_ = unit;
            return 0;
        }
        native_input e;
        e.what = native_input::kind::character;
        e.window = w;
        e.code_point = unit;
        if (unit >= 0xDC00 && unit < 0xE000)
            e.code_point = high_surrogate_
                               ? 0x10000 + ((uint32_t(high_surrogate_) - 0xD800) << 10) + (unit - 0xDC00)
                               : 0xFFFD;
        // Cleared after any other unit too, so a first half left without its second is dropped and
        // cannot join a later one.
        high_surrogate_ = 0;
        e.repeat = std::max(1, int(LOWORD(lp)));
        queue(e);
        return 0;
    }
    case WM_KILLFOCUS: {
        native_input e;
        e.what = native_input::kind::focus_lost;
        e.window = w;
        queue(e);
        return 0;
    }
    default:
        break;
    }
    handled = false;
    return 0;
}

void win32_windows::pointer(window_handle w, unsigned message, intptr_t lp) {
    native_input e;
    e.window = w;
    // The signed macros matter: coordinates turn negative when a captured pointer is left of or
    // above the window.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (message) {
    case WM_MOUSEWHEEL:
        // On the screen: the window's own coordinates, as for the others.
        ScreenToClient(hwnd(w), &p);
        e.what = native_input::kind::wheel;
        break;
    case WM_MOUSELEAVE:
        // Where the pointer went, so the layer sees it leave.
        windows_[w].tracking = false;
        // WM_MOUSELEAVE carries no position, so the system is asked for it.
        GetCursorPos(&p);
        ScreenToClient(hwnd(w), &p);
        e.what = native_input::kind::mouse_move;
        break;
    case WM_MOUSEMOVE:
        e.what = native_input::kind::mouse_move;
        // A request for the leave message is used up when that message comes, so it is renewed on
        // the first move afterwards. If the request fails, the flag stays false and the next move
        // tries again.
        if (!windows_[w].tracking) {
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd(w), 0};
            windows_[w].tracking = TrackMouseEvent(&t) != 0;
        }
        break;
    default: {
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        e.what = down ? native_input::kind::button_down : native_input::kind::button_up;
        e.button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP   ? 1
                   : message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? 2
                                                                          : 3;
        // Held buttons keep the pointer's events here, also outside.
        if (down) {
            // The first button takes the capture, and the release of the last one gives it back.
            // Left (bit 2) plus right (bit 4) makes 6; releasing left leaves 4 and the capture
            // stays until right is up. A grab outlasts the buttons.
            if (!buttons_ && !capture_) {
                SetCapture(hwnd(w));
                capture_ = w;
            }
            buttons_ |= 1u << e.button;
        } else {
            buttons_ &= ~(1u << e.button);
            if (!buttons_ && capture_ && !grabbing_) {
                releasing_ = true;
                ReleaseCapture();
                releasing_ = false;
                capture_ = 0;
            }
        }
        break;
    }
    }
    e.client = CPoint(p.x, p.y);
    queue(e);
}

void win32_windows::read(std::vector<native_input>& out) {
    // Our windows' messages, should the thread's own loop not have come to
    // them yet (a host that idles the editor from a thread it never pumps).
    std::vector<window_handle> roots;
    // Children are left out because PeekMessageW on a root also fetches the messages of its child
    // windows. The handles are copied since dispatching can change windows_.
    for (auto& [w, s] : windows_)
        if (!s.child) roots.push_back(w);
    MSG m;
    for (window_handle w : roots)
        for (int k = 0; k < 1000 && windows_.count(w) && PeekMessageW(&m, hwnd(w), 0, 0, PM_REMOVE); ++k) {
            // Posts the WM_CHAR for a key press, which a later turn of this loop picks up. The
            // loop stops after 1000 messages per root, or once a dispatched message has removed
            // the window.
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    // Appends in order of arrival, including what the procedure queued between calls when the
    // thread's own loop dispatched the messages.
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

void win32_windows::set_cursor(int idc) {
    // Kept for the next WM_SETCURSOR, which comes only with mouse activity. The rest changes the
    // cursor at once if the pointer already rests on one of our roots.
    cursor_ = idc;
    POINT p;
    if (!GetCursorPos(&p)) return;
    HWND under = WindowFromPoint(p);
    if (windows_.count(handle_of(under)) && !windows_[handle_of(under)].child)
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(idc)));
}

void win32_windows::focus(window_handle w) {
    auto it = windows_.find(w);
    // Popups never take the keyboard: it stays with the editor.
    if (it != windows_.end() && !it->second.popup && GetFocus() != hwnd(w)) SetFocus(hwnd(w));
}

void win32_windows::grab(window_handle w, bool on) {
    if (on) {
        if (!windows_.count(w)) return;
        grabbing_ = true;
        // Set before SetCapture, which notifies the window losing the capture. If that is another
        // of ours, it no longer matches capture_ and reports no loss.
        capture_ = w;
        SetCapture(hwnd(w));
        return;
    }
    // Without a grab this does nothing, so a capture held for a pressed button survives.
    if (!grabbing_) return;
    grabbing_ = false;
    buttons_ = 0;
    capture_ = 0;
    releasing_ = true;
    ReleaseCapture();
    releasing_ = false;
}

window_handle win32_windows::create_child(window_handle root, const CRect& r) {
    if (!windows_.count(root)) return 0;
    HWND w = handle_ledger::create_window(0, class_name_.c_str(), WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                                          r.Width(), r.Height(), hwnd(root));
    if (!w) return 0;
    // This mark makes paint() fill the window with black and leaves its mouse messages to the
    // default handling.
    windows_[handle_of(w)].child = true;
    // Over the layer's pixels of the root, which clips it out of its paint.
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return handle_of(w);
}

void win32_windows::place_child(window_handle w, const CRect& r, bool visible) {
    if (!windows_.count(w)) return;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // An empty rectangle changes only the visibility; the window keeps its last position and size.
    if (r.IsRectEmpty()) flags |= SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(hwnd(w), nullptr, r.left, r.top, r.Width(), r.Height(), flags);
}

void win32_windows::destroy_child(window_handle w) {
    if (!windows_.count(w)) return;
    // Erased before the window goes, as in destroy(), so its last messages find no record.
    windows_.erase(w);
    DestroyWindow(hwnd(w));
}

} // namespace qv::gui::win32
