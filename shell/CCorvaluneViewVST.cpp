/*
 * Connects one native child window to the visual objects of a panel. Window messages arrive here
 * and are passed to the focus holder, the mouse routing, the tool tips or the menu target. A
 * context menu's choice comes back later as a command, and the shared state keeps the target and
 * click point in between. The host window must be set before Open, since the view's window is made
 * as its child.
 */
#include "shell/CCorvaluneViewVST.h"

#include "framework/CString.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/window_dc.h"
#include "shell/UndoManager.h"

namespace {
constexpr uint32_t view_flags = VF_NO_SCROLLER;
} // namespace

bool CCorvaluneViewVST::IsPanelCommand(int id) {
    // The ranges leave out 34913, 34914 and 34925, which OnCommand therefore reports as not
    // handled.
    return (id >= 34909 && id <= 34912) || (id >= 34915 && id <= 34924) || (id >= 34926 && id <= 35127);
}

CCorvaluneViewVST::CCorvaluneViewVST(UndoManager* undo) : CCorvaluneViewBase(VIEW_PANEL), undo_(undo) {
    SetFlags(view_flags, true);
}

CCorvaluneViewVST::~CCorvaluneViewVST() {
    // Closing here, not only in the base destructor, lets virtual calls still reach this class's
    // overrides.
    Close();
    DeleteOwnedChildren(); // a panel that never opened
    forget_open_view();
}

void CCorvaluneViewVST::AddChild(CVisualOb* child, bool at_front) {
    // One slot: a new panel replaces the old one.
    if (CVisualOb* old = GetChild(); old && old != child) {
        // Only a child marked as owned by its parent is deleted; another one is just detached and
        // remains its owner's.
        if (old->TestFlags(VF_OWNED_BY_PARENT)) DeleteChild(old);
        else RemoveChild(old);
    }
    CCorvaluneViewBase::AddChild(child, at_front);
}

void CCorvaluneViewVST::Open() {
    if (IsOpen()) return;
    const CRect r = GetRect();
    // An existing window is used again. A new one sits at the host's origin and takes only the
    // size: a rectangle from (10, 20) to (410, 320) makes a 400 by 300 window at (0, 0).
    if (!HasWindow()) {
        const CString cls = qv::gui::register_window_class(0, IDC_ARROW, nullptr);
        if (!CreateEx(0, cls.c_str(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, r.Width(), r.Height()),
                      GetHostWindow(), 0))
            return;
    }
    if (CVisualOb* child = GetChild()) child->SetRect(r);
    CVisualOb::Open();
    EnableToolTips(true);
}

void CCorvaluneViewVST::SetRect(const CRect& r) {
    if (CVisualOb* child = GetChild()) child->SetRect(r);
    CCorvaluneViewBase::SetRect(r);
}

CSize CCorvaluneViewVST::GetPreferredSize() {
    CVisualOb* child = GetChild();
    return child ? child->GetPreferredSize() : CVisualOb::GetPreferredSize();
}

LRESULT CCorvaluneViewVST::WindowProc(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // The low word of the parameter is the repeat count, the high word the key flags. Default
        // handling follows even when a visual object took the key.
        route_key(message, UINT(w), LOWORD(uintptr_t(l)), HIWORD(uintptr_t(l)));
        return CWnd::DefWindowProc(message, w, l);
    default: return CWnd::WindowProc(message, w, l);
    }
}

void CCorvaluneViewVST::route_key(UINT message, unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* focus = GetFocusHolder();
    CVisualOb* other = focus && focus != this ? focus : nullptr;
    if (message == WM_CHAR) {
        // Without another focus holder a character is dropped here, while key down and key up fall
        // back to the view.
        if (!other) return;
        handler_guard keep(other);
        other->OnChar(key, repeat, flags);
        return;
    }
    CVisualOb* target = other ? other : this;
    // Held across the call because a key handler may close or replace the very object it runs in.
    handler_guard keep(target);
    if (message == WM_KEYDOWN) target->OnKeyDown(key, repeat, flags);
    else target->OnKeyUp(key, repeat, flags);
}

bool CCorvaluneViewVST::TakesKeys() {
    if (State().key_target) return true;
    CWnd* f = CWnd::GetFocus();
    // Focus on the view's own window does not count, only focus on a window inside it.
    return f && f != this && IsChild(f);
}

void CCorvaluneViewVST::OnPaint() {
    CPaintDC dc(this);
    PaintBuffered(&dc);
}

void CCorvaluneViewVST::OnLButtonUp(UINT flags, CPoint p) {
    RouteLButtonUp(flags, p);
    CWnd::OnLButtonUp(flags, p);
}

void CCorvaluneViewVST::OnCaptureChanged(CWnd* next) {
    // Windows also sends this when the same window takes the capture again, which is no loss.
    if (next != this) OnCaptureLost();
}

void CCorvaluneViewVST::OnContextMenu(CWnd*, CPoint screen) {
    shared_state& s = State();
    // The menu opened last is still up: its command has not come yet.
    if (s.menu_pending && qv::gui::open_menu()) return;
    // The mark can outlast a menu closed without a choice. With no menu open it is cleared, so it
    // does not block the next one.
    s.menu_pending = false;
    CPoint client = screen;
    ScreenToClient(&client);
    ShowContextMenu(client, screen);
}

INT_PTR CCorvaluneViewVST::OnToolHitTest(CPoint p, TOOLINFO* info) const {
    // The tool tip hook is const but the visual objects' hit test is not, hence the cast.
    return const_cast<CCorvaluneViewVST*>(this)->ToolHitTest(p, info);
}

bool CCorvaluneViewVST::OnNotify(WPARAM, LPARAM l, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    // The code is checked before the cast below, because only this notice carries the larger tool
    // tip structure.
    if (!hdr || hdr->code != TTN_NEEDTEXT) return false;
    if (result) *result = 0;
    return OnToolTipNeedText(reinterpret_cast<NMTTDISPINFO*>(l));
}

bool CCorvaluneViewVST::OnCommand(WPARAM w, LPARAM l) {
    // Menu choices have both the control handle and the high word at zero; accelerators carry 1
    // there.
    if (l != 0 || HIWORD(w) != 0) return false; // a control's notice
    const int id = LOWORD(w);
    if (!IsPanelCommand(id)) return false;
    on_panel_command(id);
    return true;
}

void CCorvaluneViewVST::on_panel_command(int id) {
    shared_state& s = State();
    // Cleared before the target is looked up, so a choice without a target still ends the wait for
    // a command.
    s.menu_pending = false;
    CVisualOb* target = MenuCommandTarget(id);
    if (!target) return;
    // The command gets the point where the menu was asked for, in the target's coordinates less
    // its scroll offset: (50, 80) with an offset of (0, 30) gives (50, 50).
    const CPoint at = MapPointTo(target, s.drag_point) - target->GetScrollOffset();
    {
        handler_guard keep(target);
        // With an undo manager the command goes through it; without one the target gets it
        // directly, with the same id and point.
        if (undo_) undo_->DoVisualCommand(target, id, CString(), at.x, at.y);
        else target->OnCommand(id, at.x, at.y);
    }
    // The target may have gone with its command.
    State().menu_target = nullptr;
    State().menu_panel = nullptr;
}
