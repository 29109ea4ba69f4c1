/*
 * Turns mouse and keyboard input into one pushed state, repaints when it changes, and tells the
 * parent when a press is completed. Mouse and space bar presses are tracked apart, so losing the
 * capture does not end a space press and losing the focus does not end a mouse press. Owner-drawn
 * painting makes a round trip: OnPaint sends the item to the parent, and its reflection comes back
 * through OnChildNotify to DrawItem.
 */
#include "framework/gui/CButton.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

bool CButton::Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CWnd::Create("", caption, style | WS_CHILD, rect, parent, id);
}

UINT CButton::GetState() const {
    return (pushed_ ? BST_PUSHED : 0) | (GetFocus() == this ? BST_FOCUS : 0);
}

void CButton::SetState(bool pushed) { set_pushed(pushed); }

void CButton::SetButtonStyle(UINT style, bool redraw) {
    ModifyStyle(BS_TYPEMASK, style & BS_TYPEMASK);
    if (redraw) Invalidate();
}

void CButton::set_pushed(bool pushed) {
    // Mouse moves call this over and over; without the early return each would repaint the button.
    if (pushed == pushed_) return;
    pushed_ = pushed;
    Invalidate();
}

void CButton::click() {
    qv::gui::notify_parent(this, BN_CLICKED);
}

void CButton::OnLButtonDown(UINT, CPoint) {
    if (GetFocus() != this) SetFocus();
    mouse_down_ = true;
    // The capture keeps moves and the release coming while the pointer is outside the button.
    SetCapture();
    set_pushed(true);
}

void CButton::OnMouseMove(UINT, CPoint p) {
    if (!mouse_down_) return;
    CRect r;
    GetClientRect(&r);
    set_pushed(r.PtInRect(p));
}

void CButton::OnLButtonUp(UINT, CPoint p) {
    if (!mouse_down_) return;
    // Cleared before the capture is released, so an OnCaptureChanged caused by that finds the
    // press already over.
    mouse_down_ = false;
    CRect r;
    GetClientRect(&r);
    bool inside = r.PtInRect(p);
    set_pushed(false);
    if (GetCapture() == this) ReleaseCapture();
    if (inside) click(); // last: the parent may destroy the button
}

void CButton::OnCaptureChanged(CWnd* next) {
    if (next == this) return;
    mouse_down_ = false;
    if (!space_down_) set_pushed(false);
}

void CButton::OnKeyDown(UINT key, UINT, UINT flags) {
    // Key repeats are ignored: one press of the space bar gives one click.
    if (key != VK_SPACE || (flags & KF_REPEAT)) return;
    space_down_ = true;
    set_pushed(true);
}

void CButton::OnKeyUp(UINT key, UINT, UINT) {
    if (key != VK_SPACE || !space_down_) return;
    space_down_ = false;
    set_pushed(false);
    // Last, as in OnLButtonUp, because the parent's handler may destroy the button.
    click();
}

void CButton::OnSetFocus(CWnd*) { Invalidate(); }

void CButton::OnKillFocus(CWnd*) {
    // A later release of the space bar then no longer clicks.
    space_down_ = false;
    if (!mouse_down_) set_pushed(false);
    Invalidate();
}

void CButton::OnEnable(bool) { Invalidate(); }

UINT CButton::OnGetDlgCode() {
    UINT type = GetButtonStyle();
    return DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : type == BS_PUSHBUTTON ? DLGC_UNDEFPUSHBUTTON : 0);
}

bool CButton::OnChildNotify(UINT message, WPARAM, LPARAM l, LRESULT* result) {
    if (message != WM_DRAWITEM) return false;
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(l));
    if (result) *result = 1;
    return true;
}

void CButton::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    bool enabled = IsWindowEnabled(), focused = GetFocus() == this;
    if (GetButtonStyle() == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = UINT(GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (pushed_ ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = GetSafeHwnd();
        dis.hDC = &dc;
        dis.rcItem = r;
        // dis and dc live only during this paint, so a handler may not keep their addresses after
        // SendMessage returns.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_DRAWITEM, dis.CtlID, LPARAM(&dis));
        return;
    }
    CRect face = r;
    if (GetButtonStyle() == BS_DEFPUSHBUTTON || focused) {
        // The default button wears a black frame.
        CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
        dc.FrameRect(&face, &frame);
        face.DeflateRect(1, 1);
    }
    qv::gui::draw_button_face(dc, face, pushed_);
    CString text;
    GetWindowText(text);
    dc.SelectObject(qv::gui::control_font(this));
    dc.SetBkMode(TRANSPARENT);
    CRect t = face;
    if (pushed_) t.OffsetRect(1, 1);
    if (!enabled) {
        // Grey text is drawn over a light copy one pixel down and right, which gives the engraved
        // look.
        CRect shadow = t;
        shadow.OffsetRect(1, 1);
        dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.DrawText(text, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc.DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused) {
        CRect f = face;
        f.DeflateRect(3, 3);
        qv::gui::draw_focus_rect(dc, f, GetSysColor(COLOR_BTNTEXT));
    }
}
