/*
 * Turns changes of a windowless object into invalid areas of its parent. cached_ holds the
 * object's last rect in parent coordinates: Open fills it, SetRect updates it and Repaint passes
 * it on. Areas reported by children climb through InvalidateArea, shifted at each such level into
 * the next parent's coordinates.
 */
#include "panel/CPaintObject.h"

#include "framework/gui/CWnd.h"
#include "panel/CWndOb.h"

#include <memory>

void CPaintObject::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (code == NOTIFY_SELECTION || code == NOTIFY_MARK_CLEARED) {
        // Without the flag both notices are still swallowed here.
        if (TestFlags(VF_REPAINT_ON_NOTICE)) Repaint();
        return;
    }
    CVisualOb::OnNotify(notifier, code, datum);
}

void CPaintObject::Draw(CDC* dc) {
    Paint(dc);
    PaintChildren(dc);
}

void CPaintObject::BringToFront() {
    CVisualOb::BringToFront();
    Repaint();
}

void CPaintObject::SendToBack() {
    CVisualOb::SendToBack();
    Repaint();
}

void CPaintObject::SetFocus() {
    CVisualOb* previous = GetFocusHolder();
    CVisualOb::SetFocus();
    // The earlier holder is read before the base call replaces it. Only if it was a window does
    // the keyboard focus need moving, and not when the enclosing window has it already.
    if (previous && previous != this && previous->AsWndOb())
        if (CWndOb* w = GetWndOb())
            if (CWnd* wnd = w->GetWnd(); wnd && wnd->GetSafeHwnd() && CWnd::GetFocus() != wnd) wnd->SetFocus();
}

void CPaintObject::SetSelected(bool on) {
    const bool was = IsSelected();
    CVisualOb::SetSelected(on);
    if (IsSelected() != was) Repaint();
}

void CPaintObject::Close() {
    // A repeated close does nothing, so a destructor can call it whatever the state.
    if (!IsOpen()) return;
    Repaint();
    CVisualOb::Close();
}

void CPaintObject::Open() {
    cached_ = GetRect();
    CVisualOb::Open();
    Repaint();
}

void CPaintObject::SetRect(const CRect& r) {
    if (r == cached_) return;
    const CRect old = cached_;
    const CPoint d = r.TopLeft() - old.TopLeft();
    cached_ = r;
    CVisualOb::SetRect(r);
    // A pure resize leaves d at zero and skips the children. Moving (10, 10, 50, 30) to (30, 10,
    // 70, 30) gives d = (20, 0) and invalidates (10, 10, 70, 30).
    if (d != CPoint()) {
        std::unique_ptr<it_visual_ob> it(CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->OnParentMoved(d.x, d.y);
    }
    if (IsOpen() && GetParent()) {
        CRect both;
        both.UnionRect(old, r);
        GetParent()->InvalidateArea(both);
    }
}

CRect CPaintObject::GetClientRect() {
    CRect r = GetRect();
    return CRect(CPoint(), r.Size());
}

void CPaintObject::InvalidateArea(const CRect& r) {
    if (!IsOpen() || !GetParent()) return;
    CRect moved = r;
    // The area arrives in this object's own coordinates: (5, 5, 15, 15) in an object at (100, 40)
    // becomes (105, 45, 115, 55).
    moved.OffsetRect(GetRect().TopLeft());
    GetParent()->InvalidateArea(moved);
}

void CPaintObject::OnPaintChar(unsigned key, unsigned, unsigned) {
    // GetKeyState is negative while the key is held, so a value of zero or more means no Shift and
    // a forward move.
    if (key == VK_TAB) MoveFocusInTabOrder(GetKeyState(VK_SHIFT) >= 0);
    else if (key == VK_RETURN) MoveFocusInTabOrder(true);
}

void CPaintObject::Repaint() {
    if (CVisualOb* p = GetParent()) p->InvalidateArea(cached_);
}
