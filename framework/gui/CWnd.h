#pragma once
// Windows as C++ objects. The layer keeps each window's state (tree place,
// rectangles, styles, retained surface, update region) under its handle;
// the object receives the window's messages through WindowProc, which calls
// the virtual handlers below. The defaults do what the platform's default
// handling does. The object belongs to whoever made it: destroying a window
// leaves the object (PostNcDestroy may delete it), deleting the object
// destroys its window.
//
// Hard rules: every call runs on the UI thread; a window may be destroyed,
// or its object deleted, inside its own handler (the layer touches neither
// afterwards); painting is never re-entered.

#include "framework/CString.h"
#include "framework/gui/CDC.h"
#include "framework/gui/window_constants.h"

namespace qv::gui {
struct window_access;
}

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = 0;
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
    CDC* hdc = nullptr;
    bool fErase = false; // the background still needs erasing
    CRect rcPaint;
};

// The header of a WM_NOTIFY message.
struct NMHDR {
    HWND hwndFrom = 0;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// A message as PreTranslateMessage sees it.
struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    CPoint pt;
};

// What a scroll bar holds (SetScrollInfo, GetScrollInfo).
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// What WM_DRAWITEM asks an owner-drawn control's parent (and, reflected,
// the control) to draw.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = 0;
    CDC* hDC = nullptr;
    CRect rcItem;
    uintptr_t itemData = 0;
};

struct TOOLINFO;

class CWnd {
public:
    constexpr CWnd() noexcept = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Insert-after places of SetWindowPos.
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;

    // A child (WS_CHILD) needs a live parent; a window without one is a root
    // on the screen, or embedded in a native window (the host's editor
    // parent, rect in its client coordinates). Fails, making nothing, for
    // sizes below 1 or above 16384, a child without a parent, an unknown
    // class, a layer not started, or OnCreate answering -1. An empty class
    // name is the default class (arrow cursor, no background).
    bool Create(const char* class_name, const char* window_name, DWORD style, const CRect& rect, CWnd* parent,
                UINT id, void* params = nullptr) {
        return CreateEx(0, class_name, window_name, style, rect, parent, id, params);
    }
    bool CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                  CWnd* parent, UINT id, void* params = nullptr);
    bool CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                  native_window parent, UINT id, void* params = nullptr);
    virtual bool DestroyWindow();

    HWND GetSafeHwnd() const { return hwnd_; }
    static CWnd* FromHandle(HWND h); // null for a destroyed window or one without an object

    // A child's parent, or the owner of a popup made with a parent.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    bool IsChild(const CWnd* w) const; // w is a descendant

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    bool ModifyStyle(DWORD remove, DWORD add, UINT swp_flags = 0);
    bool ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags = 0);

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, bool redraw = true);
    CFont* GetFont() const;

    // Window rectangle in screen coordinates; client rectangle from (0, 0).
    void GetWindowRect(CRect* rect) const;
    void GetClientRect(CRect* rect) const;
    void ClientToScreen(CPoint* p) const;
    void ClientToScreen(CRect* r) const;
    void ScreenToClient(CPoint* p) const;
    void ScreenToClient(CRect* r) const;
    // From this window's client coordinates to to's (the screen for null).
    void MapWindowPoints(const CWnd* to, CPoint* points, UINT count) const;
    void MapWindowPoints(const CWnd* to, CRect* rect) const;
    // x, y in the parent's client coordinates (roots: the screen's, or the
    // native parent's). Fails for sizes out of range.
    bool SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(const CRect& r, bool repaint = true) { MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint); }
    enum { adjustBorder = 0, adjustOutside = 1 };
    // Client rectangle to window rectangle for this window's styles;
    // adjustOutside counts the scroll bars too.
    virtual void CalcWindowRect(CRect* client_rect, UINT adjust_type = adjustBorder);

    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(PAINTSTRUCT* ps);
    void Invalidate(bool erase = true) { InvalidateRect(nullptr, erase); }
    void InvalidateRect(const CRect* rect, bool erase = true); // client coordinates; null: all
    void ValidateRect(const CRect* rect);
    bool GetUpdateRect(CRect* rect, bool erase = false);
    void UpdateWindow();
    // Moves the client's pixels (and, without a rectangle, the child windows
    // and the pending update area); what is uncovered is invalidated.
    void ScrollWindow(int dx, int dy, const CRect* rect = nullptr, const CRect* clip = nullptr);

    bool ShowWindow(int cmd); // answers whether it was visible
    bool IsWindowVisible() const; // it and every ancestor
    bool EnableWindow(bool enable = true); // answers whether it was disabled
    bool IsWindowEnabled() const;

    CWnd* SetFocus(); // answers the previous focus window
    static CWnd* GetFocus();
    CWnd* SetCapture(); // answers the previous capture window
    static CWnd* GetCapture();

    // WM_TIMER every elapse milliseconds of the layer's clock (at least 10);
    // answers id, or 0 without a window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    bool KillTimer(UINT_PTR id);

    // Window scroll bars (SB_HORZ, SB_VERT), 17 pixels, drawn by the layer.
    // A range whose low bound lies above the high bound is swapped; the
    // position is kept between the low bound and the limit, the high bound
    // less the page plus 1. A range that cannot scroll hides the bar unless
    // SIF_DISABLENOSCROLL asks to keep it, disabled. Pressing the bar sends
    // the window WM_HSCROLL or WM_VSCROLL: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP
    // and SB_PAGEDOWN (repeated while held), SB_THUMBTRACK while the thumb is
    // dragged and SB_THUMBPOSITION where it is let go, then SB_ENDSCROLL.
    // The window moves the position itself.
    int SetScrollInfo(int bar, const SCROLLINFO* info, bool redraw = true);
    bool GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, bool redraw = true); // answers the old position
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int min, int max, bool redraw = true);
    void GetScrollRange(int bar, int* min, int* max) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(int bar, bool show = true); // SB_BOTH too

    // The window's mouse messages pass the layer's tool tip first: it asks
    // OnToolHitTest which tool lies under the pointer and shows the tool's
    // text after the pointer rested there (CToolTipCtrl.h).
    void EnableToolTips(bool enable = true);
    // The tool under a client point: an identity (-1 for none), the tool's
    // window, id, rectangle and text (LPSTR_TEXTCALLBACK: asked for with
    // TTN_NEEDTEXT when the tip shows). The default finds none.
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const;

    // Keys and characters for the focus window pass here first, for it and
    // each of its ancestors from the focus window up; true eats the message.
    virtual bool PreTranslateMessage(MSG*) { return false; }

    LRESULT SendMessage(UINT message, WPARAM w = 0, LPARAM l = 0);
    // Queued for the pump; any thread may post. Dropped if the window is gone.
    bool PostMessage(UINT message, WPARAM w = 0, LPARAM l = 0);

    virtual LRESULT WindowProc(UINT message, WPARAM w, LPARAM l);
    virtual LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l);

protected:
    virtual int OnCreate(CREATESTRUCT*) { return 0; }
    virtual void OnDestroy() {}
    virtual void OnNcDestroy(); // forgets the handle, then PostNcDestroy
    virtual void PostNcDestroy() {}
    virtual void OnClose() { DestroyWindow(); }
    virtual void OnPaint();               // validates
    virtual bool OnEraseBkgnd(CDC* dc);   // the class brush over the clip box
    virtual void OnNcPaint();             // borders, edges, caption
    virtual void OnSize(UINT, int, int) {}
    virtual void OnMove(int, int) {}
    virtual void OnShowWindow(bool, UINT) {}
    virtual void OnEnable(bool) {}
    virtual void OnSetFocus(CWnd* /*old*/) {}
    virtual void OnKillFocus(CWnd* /*next*/) {}
    virtual void OnCaptureChanged(CWnd* /*next*/) {}
    virtual void OnMouseMove(UINT, CPoint) {}
    virtual void OnLButtonDown(UINT, CPoint) {}
    virtual void OnLButtonUp(UINT, CPoint) {}
    virtual void OnLButtonDblClk(UINT, CPoint) {}
    virtual void OnRButtonDown(UINT, CPoint) {}
    virtual void OnRButtonUp(UINT flags, CPoint p); // asks for the context menu
    virtual void OnMButtonDown(UINT, CPoint) {}
    virtual void OnMButtonUp(UINT, CPoint) {}
    // Screen point; the default passes it to the parent.
    virtual bool OnMouseWheel(UINT flags, short delta, CPoint screen);
    // Screen point; the default passes it to the parent.
    virtual void OnContextMenu(CWnd* wnd, CPoint screen);
    virtual bool OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    virtual void OnKeyDown(UINT, UINT, UINT) {}
    virtual void OnKeyUp(UINT, UINT, UINT) {}
    virtual void OnChar(UINT, UINT, UINT) {}
    virtual void OnTimer(UINT_PTR) {}
    // The window's own scroll bars (bar null), or a control's scroll notice
    // that the control did not take itself.
    virtual void OnHScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}
    virtual void OnVScroll(UINT /*code*/, UINT /*pos*/, CWnd* /*bar*/) {}
    // The DLGC_ keys this window wants for itself in a dialog.
    virtual UINT OnGetDlgCode() { return 0; }
    // A mode (a popup's grab) is cancelled: the window should close it.
    virtual void OnCancelMode() {}
    // Commands and control notices (lParam the control, HIWORD(wParam) its code).
    virtual bool OnCommand(WPARAM, LPARAM) { return false; }
    virtual bool OnNotify(WPARAM, LPARAM, LRESULT*) { return false; }
    // A notice this control sent its parent, reflected back first; true
    // keeps it from the parent.
    virtual bool OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

private:
    friend struct qv::gui::window_access;
    HWND hwnd_ = 0;
};

bool ReleaseCapture();
// Where the pointer was at the last pointer event, on the screen; false
// while the layer is not started.
bool GetCursorPos(CPoint* p);
// High bit set (negative) while the key is down; bit 0 toggles on each press.
short GetKeyState(int virtual_key);
bool AdjustWindowRectEx(CRect* rect, DWORD style, bool menu, DWORD ex_style);
inline bool AdjustWindowRect(CRect* rect, DWORD style, bool menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace qv::gui {
// A class of windows: style, cursor, background and icon; answers its name
// (the same name for the same attributes).
CString register_window_class(UINT class_style, HCURSOR cursor = IDC_ARROW, HBRUSH background = nullptr,
                              HICON icon = nullptr);
} // namespace qv::gui
