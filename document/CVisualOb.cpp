/*
 * Gives a tree of visuals its default behaviour: geometry, stacking order, focus, mouse drags,
 * menus and deletion. Events and questions a node can't settle climb through parent_, while
 * painting, closing and hit testing go down through CreateChildIterator, whose head is the front.
 * Focus, capture and menu target are looked up through State(), which depends on the current root.
 * A node showing a document object takes rectangle and selection from it and follows its notices.
 * Deletion unlinks first and waits while a handler_guard holds the node.
 */
#include "document/CVisualOb.h"

#include "document/CDocOb.h"
#include "document/generic_parameter.h"
#include "engine/it_enum_list.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Every root state of this thread, so a dying object is forgotten by all,
// wherever it hangs (or hung) in a tree.
thread_local std::vector<CVisualOb::shared_state*> states_of_thread;

// The state of trees with no root window (yet).
CVisualOb::shared_state& windowless_state() {
    thread_local CVisualOb::shared_state state;
    return state;
}

struct iterator_ptr {
    explicit iterator_ptr(it_visual_ob* it) : p(it) {}
    std::unique_ptr<it_visual_ob> p;
    it_visual_ob* operator->() const { return p.get(); }
};

// Rounds down to a multiple of g, which must be positive. C++ division truncates toward zero, so
// negative values need the extra step: for v = -3 and g = 8, q goes from 0 to -1 and the result is
// -8, while 13 gives 8.
int floor_to(int v, int g) {
    int q = v / g;
    if (v % g != 0 && v < 0) --q;
    return q * g;
}

} // namespace

CVisualOb::shared_state::shared_state() { states_of_thread.push_back(this); }

CVisualOb::shared_state::~shared_state() {
    auto& all = states_of_thread;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CVisualOb::shared_state::forget(const CVisualOb* ob) {
    for (CVisualOb** p : {&focus, &key_target, &capture, &menu_target, &menu_panel, &last_click_object})
        if (*p == ob) *p = nullptr;
}

// Guards may nest, and only the outermost deletes a doomed object. Nothing may touch the object
// after that guard ends.
CVisualOb::handler_guard::~handler_guard() {
    if (--ob_->busy_ == 0 && ob_->doomed_) delete ob_;
}

CVisualOb::CVisualOb(CDocOb* shown) : shown_(shown) {}

// Asks every state rather than State(), because removal clears parent_ before the delete and the
// climb would no longer reach the root that remembers this object.
CVisualOb::~CVisualOb() {
    for (shared_state* s : states_of_thread) s->forget(this);
}

// The answer changes when a tree is attached or detached, so a reference must not be kept across
// such a change.
CVisualOb::shared_state& CVisualOb::State() {
    CVisualOb* root = this;
    while (root->parent_) root = root->parent_;
    shared_state* s = root->OwnState();
    return s ? *s : windowless_state();
}

void CVisualOb::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    Notifier* shown = shown_;
    switch (code) {
    case NOTIFY_DESTROYED:
    case NOTIFY_LEAVING:
        // Done before the test below, so a notifier other than the shown object is dropped as
        // well.
        notifier->RemoveListener(this);
        if (notifier != shown || !shown) return;
        if (parent_) {
            parent_->DeleteChild(this); // may free this object
            return;
        }
        if (code == NOTIFY_DESTROYED) shown_ = nullptr;
        return;
    case NOTIFY_MOVED:
        // The datum of a move is the view kind it concerns; moves in other kinds of view are
        // ignored.
        if (shown && notifier == shown && datum == GetViewKind()) SetRect(shown_->GetRect(GetViewKind()));
        return;
    case 51:
    case 55: {
        // Collected first because raising and lowering relink the list being walked. Going from
        // tail to head means the frontmost match is raised last, so matches on one layer keep
        // their order when raised.
        std::vector<CVisualOb*> showing;
        iterator_ptr it(CreateChildIterator());
        for (it->Last(); !it->IsDone(); it->Prev()) {
            CVisualOb* c = it->CurrentItem();
            if (c->IsOpen() && intptr_t(c->GetDocOb()) == datum) showing.push_back(c);
        }
        for (CVisualOb* c : showing) {
            if (code == 51) c->BringToFront();
            else c->SendToBack();
        }
        return;
    }
    default:
        return;
    }
}

CString CVisualOb::GetToolTipText() {
    if (TestFlags(VF_TOOL_TIP_FROM_PARENT) && parent_) return parent_->GetToolTipText();
    return CString();
}

SkinInfo* CVisualOb::GetSkin() { return parent_ ? parent_->GetSkin() : nullptr; }

CWnd* CVisualOb::GetOwnerWnd() { return parent_ ? parent_->GetOwnerWnd() : nullptr; }

void CVisualOb::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* target = State().key_target;
    // The test against this stops endless recursion when the key target itself has no handler of
    // its own.
    if (target && target != this) target->OnKeyDown(key, repeat, flags);
}

void CVisualOb::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* target = State().key_target;
    if (target && target != this) target->OnKeyUp(key, repeat, flags);
}

CPoint CVisualOb::ClientToScreen(CPoint p) {
    CRect r = GetRect();
    // A child at (100, 40) with scroll offset (0, 10) turns (5, 5) into (105, 35), which is then a
    // point in the parent's content coordinates.
    CPoint s = p + r.TopLeft() - GetScrollOffset();
    return parent_ ? parent_->ClientToScreen(s) : s;
}

void CVisualOb::SetCapture() {
    // The parent goes first since each level writes the same shared capture field; the last write,
    // by the object asked, must win.
    if (parent_) parent_->SetCapture();
    State().capture = this;
}

void CVisualOb::KillFocus() {
    shared_state& s = State();
    // Only the holder may clear the focus, so a late call can't take it from a newer holder.
    if (s.focus == this) s.focus = nullptr;
}

void CVisualOb::BringChildIntoView(CVisualOb* child) {
    constexpr int margin = 8;
    CRect c = GetClientRect();
    // The child's rectangle is in content coordinates, so the client rectangle is moved there
    // before the two are compared.
    c.OffsetRect(GetScrollOffset());
    CRect r = child->GetRect();
    int dx = 0, dy = 0;
    // With the client area from 0 to 200, a child whose left is 250 gets dx = 200 - 8 - 250 = -58
    // and ends at 192, with 8 pixels inside.
    if (r.right < c.left + margin) dx = c.left + margin - r.right;
    else if (r.left > c.right - margin) dx = c.right - margin - r.left;
    if (r.bottom < c.top + margin) dy = c.top + margin - r.bottom;
    else if (r.top > c.bottom - margin) dy = c.bottom - margin - r.top;
    if (dx || dy) child->Offset(dx, dy);
}

int CVisualOb::GetViewKind() { return parent_ ? parent_->GetViewKind() : 0; }

void CVisualOb::MoveSnapped(int dx, int dy) {
    // A grid below 1 would divide by zero or flip the direction.
    const int g = std::max(1, parent_ ? parent_->GetGridSize() : 1);
    CRect r = GetRect();
    const int centre = (r.left + r.right) / 2;
    // On a grid of 8, a child from 10 to 30 has its centre at 20; dx = 5 gives 25, floored to 24,
    // so it moves by 4.
    const int x = floor_to(centre + dx, g), y = floor_to(r.top + dy, g);
    if (x == centre && y == r.top) return;
    r.OffsetRect(x - centre, y - r.top);
    SetRect(r);
}

void CVisualOb::DropAt(CPoint p) {
    std::vector<CVisualOb*> children;
    {
        iterator_ptr it(CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) children.push_back(it->CurrentItem());
    }
    // Selected children are the ones being dropped: they are pulled into view and then passed over
    // as receivers. The first other child from the front that is hit takes the drop.
    for (CVisualOb* c : children)
        if (c->IsSelected()) BringChildIntoView(c);
    for (CVisualOb* c : children) {
        if (c->IsSelected()) continue;
        if (c->HitTest(p - c->GetRect().TopLeft())) {
            c->AcceptDrop(this);
            return;
        }
    }
}

void CVisualOb::OnChildActivated(CVisualOb* child, bool activate) {
    if (activate && child && child->AcceptsFocus()) {
        child->SetFocus();
        // The climb goes on with activation off, so ancestors still hear of the click but none
        // takes the focus again. If no one took it, the root does, whatever its AcceptsFocus says.
        activate = false;
    }
    if (parent_) parent_->OnChildActivated(this, activate);
    else if (activate) SetFocus();
}

void CVisualOb::OnChildButtonUp(CVisualOb*) {
    if (parent_) parent_->OnChildButtonUp(this);
}

void CVisualOb::OnLButtonDown(unsigned flags, int x, int y) {
    shared_state& s = State();
    const uint32_t now = qv::gui::clock_ms();
    // Unsigned subtraction stays right when the clock wraps. Presses on one object at 1000 and
    // 1150 differ by 150 and make a double click; the stored time stays 1000, so a press at 1210
    // counts as a new single click.
    if (s.last_click_object == this && now - s.last_click_ms < double_click_ms) {
        OnLButtonDblClk(flags, x, y);
        return;
    }
    s.last_click_ms = now;
    s.last_click_object = this;
    if (parent_) parent_->OnChildActivated(this, true);
}

void CVisualOb::OnLButtonUp(unsigned, int, int) {
    if (State().capture == this) ReleaseCapture();
    if (parent_) parent_->OnChildButtonUp(this);
}

void CVisualOb::OnMouseMove(unsigned, int x, int y) {
    shared_state& s = State();
    if (s.capture != this) return;
    const CPoint d = CPoint(x, y) - s.drag_point;
    if (d == CPoint()) return;
    if (CVisualOb* w = window_ancestor()) w->window_pending_scroll(CPoint(x, y));
    if (parent_) {
        // The siblings to move are gathered before any moves, as MoveSnapped may set off notices
        // that change the list. This object moves only if it is itself selected and movable.
        std::vector<CVisualOb*> moving;
        iterator_ptr it(parent_->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) {
            CVisualOb* c = it->CurrentItem();
            if (c->IsSelected() && c->TestFlags(VF_DRAG_MOVABLE)) moving.push_back(c);
        }
        for (CVisualOb* c : moving) c->MoveSnapped(d.x, d.y);
    }
    if (document_services* doc = GetDocument()) doc->SetModifiedFlag();
}

void CVisualOb::BringToFront() {
    if (!parent_) return;
    iterator_ptr it(parent_->CreateChildIterator());
    if (!it->Find(this)) return;
    // Unlinks from the list only; parent_ stays set, as RemoveChild would not leave it.
    it->RemoveCurrent();
    const int layer = GetLayer();
    // With layers 200, 100, 50 from the front, an object of layer 100 goes between 200 and the
    // other 100. Running off the end means all siblings are on higher layers, so it becomes the
    // tail.
    for (it->First(); !it->IsDone(); it->Next())
        if (it->CurrentItem()->GetLayer() <= layer) break;
    if (it->IsDone()) it->AddTail(this);
    else it->InsertBefore(this);
    RaiseWindows();
}

void CVisualOb::SendToBack() {
    if (!parent_) return;
    iterator_ptr it(parent_->CreateChildIterator());
    if (!it->Find(this)) return;
    it->RemoveCurrent();
    const int layer = GetLayer();
    // Mirror of BringToFront: with layers 200, 100, 50 an object of layer 100 goes between the
    // other 100 and 50, or to the head when all siblings are lower.
    for (it->Last(); !it->IsDone(); it->Prev())
        if (it->CurrentItem()->GetLayer() >= layer) break;
    if (it->IsDone()) it->AddHead(this);
    else it->InsertAfter(this);
    LowerWindows();
}

void CVisualOb::RaiseWindows() {
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->RaiseWindows();
}

void CVisualOb::LowerWindows() {
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->LowerWindows();
}

void CVisualOb::SetFocus() {
    shared_state& s = State();
    if (s.focus == this) return;
    // The old holder is told while it is still recorded, since KillFocus clears the field only for
    // the recorded holder.
    if (s.focus) s.focus->KillFocus();
    s.focus = this;
}

void CVisualOb::SetSelected(bool on) {
    // Selection is kept by the document object, so a visual showing nothing can't be selected.
    if (shown_ && on != IsSelected()) shown_->SetSelected(on, false);
}

bool CVisualOb::IsSelected() { return shown_ && shown_->IsSelected(); }

void CVisualOb::FillContextMenu(CMenu* menu, int x, int y) {
    if (TestFlags(VF_MENU_FROM_PARENT)) {
        if (parent_) parent_->FillContextMenu(menu, x, y);
        return;
    }
    if (!shown_) return;
    // Remembered so the command chosen later can find the object that filled the menu. With
    // VF_MENU_FROM_PARENT an ancestor is recorded instead.
    State().menu_target = this;
    shown_->AddContextMenuItems(menu);
}

void CVisualOb::OnCommand(int id, int x, int y) {
    // Both ends belong to the range: 35300 climbs, while 35299 goes to the shown object. Objects
    // showing nothing pass every command up, with the point mapped to each parent in turn.
    const bool view_command = id >= view_command_first && id <= view_command_last;
    if (shown_ && !view_command) {
        shown_->DoCommand(this, id);
        return;
    }
    if (!parent_) return;
    CPoint p = MapPointTo(parent_, CPoint(x, y));
    parent_->OnCommand(id, p.x, p.y);
}

void CVisualOb::OnParentMoved(int dx, int dy) {
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->OnParentMoved(dx, dy);
}

void CVisualOb::Close() {
    if (!IsOpen()) return;
    // Owned children go first, so the loop below meets only those that outlive this object.
    DeleteOwnedChildren();
    {
        iterator_ptr it(CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->Close();
    }
    flags_ &= ~uint32_t{VF_OPEN};
    if (shown_) shown_->RemoveListener(this);
}

void CVisualOb::Open() {
    flags_ |= VF_OPEN;
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (!it->CurrentItem()->IsOpen()) it->CurrentItem()->Open();
}

void CVisualOb::SetRect(const CRect& r) {
    // While an object is shown, its rectangle for this view kind is the one that counts and rect_
    // is left as it was.
    if (shown_) shown_->SetRect(GetViewKind(), r);
    else rect_ = r;
}

CRect CVisualOb::GetRect() { return shown_ ? shown_->GetRect(GetViewKind()) : rect_; }

void CVisualOb::AddChild(CVisualOb* child, bool at_front) {
    iterator_ptr it(CreateChildIterator());
    if (at_front) it->AddHead(child);
    else it->AddTail(child);
    // Neither opens the child nor takes ownership; AdoptChild marks a child as owned.
    child->parent_ = this;
}

void CVisualOb::RemoveChild(CVisualOb* child) {
    iterator_ptr it(CreateChildIterator());
    // A child not in the list keeps its parent_. One that is found is only unlinked, neither
    // closed nor deleted.
    if (!it->Find(child)) return;
    it->RemoveCurrent();
    child->parent_ = nullptr;
}

void CVisualOb::FitToContent(CVisualOb*) {
    if (!TestFlags(VF_SIZE_TO_CONTENT)) return;
    CRect r = GetRect();
    CRect fitted(r.TopLeft(), GetPreferredSize());
    // An unchanged size ends the climb; otherwise each parent that sizes to its content refits in
    // turn, its top left staying put.
    if (fitted == r) return;
    SetRect(fitted);
    if (parent_) parent_->FitToContent(this);
}

void CVisualOb::AdoptChild(CVisualOb* child, bool at_front) {
    // Marked before it is linked, so an overriding AddChild already sees who owns it.
    child->SetFlags(VF_OWNED_BY_PARENT, true);
    AddChild(child, at_front);
}

void CVisualOb::SetFlags(uint32_t bits, bool on) {
    if (on) flags_ |= bits;
    else flags_ &= ~bits;
}

void CVisualOb::Offset(int dx, int dy) {
    CRect r = GetRect();
    r.OffsetRect(dx, dy);
    SetRect(r);
}

CVisualOb* CVisualOb::ChildFromPoint(CPoint p, bool* hit) {
    const CPoint content = p + GetScrollOffset();
    {
        iterator_ptr it(CreateChildIterator());
        // Front to back, the order opposite to painting, so the topmost visual wins. A child that
        // is hit but refuses the mouse returns null, yet leaves `hit` set, and the search goes on
        // behind it.
        for (it->First(); !it->IsDone(); it->Next()) {
            CVisualOb* c = it->CurrentItem();
            CRect r = c->GetRect();
            if (!r.PtInRect(content)) continue;
            if (CVisualOb* found = c->ChildFromPoint(content - r.TopLeft(), hit)) return found;
        }
    }
    if (!HitTest(p)) return nullptr;
    // The caller must start `hit` at false. A mouse-transparent object counts only when something
    // was hit before it; alone, it lets the point through.
    if (*hit || !TestFlags(VF_MOUSE_TRANSPARENT)) *hit = true;
    else return nullptr;
    return AcceptsMouse() ? this : nullptr;
}

CPoint CVisualOb::MapPointTo(CVisualOb* other, CPoint p) {
    // Uses the screen positions of both origins: with this one at (110, 60) and the other at (100,
    // 40), (5, 5) becomes (15, 25).
    return p + ClientToScreen(CPoint()) - other->ClientToScreen(CPoint());
}

CWndOb* CVisualOb::GetWndOb() {
    CVisualOb* w = window_ancestor();
    return w ? w->AsWndOb() : nullptr;
}

CVisualOb* CVisualOb::window_ancestor() {
    for (CVisualOb* p = parent_; p; p = p->parent_)
        if (p->AsWndOb()) return p;
    return nullptr;
}

document_services* CVisualOb::GetDocument() {
    // Starts with this object, so the nearest one that shows something decides.
    for (CVisualOb* v = this; v; v = v->parent_)
        if (v->shown_) return v->shown_->GetDocument();
    return nullptr;
}

CVisualOb* CVisualOb::FindPanelAncestor() {
    CVisualOb* group = nullptr;
    for (CVisualOb* p = parent_; p; p = p->parent_) {
        // A view wins even above a nearer group; the nearest group is the answer only when no view
        // is found up to the root.
        if (p->PanelRole() == panel_role::view) return p;
        if (!group && p->PanelRole() == panel_role::group) group = p;
    }
    return group;
}

CRect CVisualOb::GetRectInWindow() {
    CRect r = GetRect();
    for (CVisualOb* p = parent_; p; p = p->parent_) {
        r.OffsetRect(CPoint() - p->GetScrollOffset());
        // Stops after the window's scroll offset but before its position. A left of 10 in a parent
        // at 50, inside a window scrolled by 20, gives 10 + 50 - 20 = 40.
        if (p->AsWndOb()) break;
        r.OffsetRect(p->GetRect().TopLeft());
    }
    return r;
}

CPoint CVisualOb::GetChildrenExtent() {
    CRect all;
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        CRect r = it->CurrentItem()->GetRect();
        all.UnionRect(all, r);
    }
    return all.BottomRight();
}

CVisualOb* CVisualOb::GetCapture() { return State().capture; }

void CVisualOb::ReleaseCapture() {
    // Cleared before the system call, which notifies the window losing the capture at once; its
    // handler then finds no holder.
    State().capture = nullptr;
    ::ReleaseCapture();
}

void CVisualOb::DeleteOwnedChildren() {
    std::vector<CVisualOb*> owned;
    {
        iterator_ptr it(CreateChildIterator());
        for (it->First(); !it->IsDone();) {
            CVisualOb* c = it->CurrentItem();
            if (c->TestFlags(VF_OWNED_BY_PARENT)) {
                // Removal leaves the iterator on the following entry, so only the other branch
                // steps on. Deleting waits until the iterator is gone and all owned children are
                // unlinked, so no destructor runs in mid-walk.
                it->RemoveCurrent();
                c->parent_ = nullptr;
                owned.push_back(c);
            } else {
                it->Next();
            }
        }
    }
    for (CVisualOb* c : owned) dispose(c);
}

void CVisualOb::ShowListMenu(int x, int y, generic_parameter* parameter) {
    if (!parameter) return;
    CMenu menu;
    menu.CreatePopupMenu();
    // The entries themselves, so lists with gaps and ranges show what they
    // hold; no more than the command range has ids for.
    it_enum_list it(parameter->GetEnumList());
    // The walk ends at the first index of 200 or more, so it counts on ascending entries.
    for (it.First(); !it.IsDone() && it.CurrentItem()->index < list_menu_max_items; it.Next()) {
        const enum_entry& e = *it.CurrentItem();
        CString text = CString::Formatted("%d:%s", e.index + 1, e.text.c_str());
        // Index 4 is shown with number 5 and gets id 34931. The highest id, 35126, stays below the
        // view commands, so OnCommand hands it to the shown object.
        menu.AppendMenu(MF_STRING, UINT_PTR(list_menu_first_id + e.index), text.c_str());
    }
    // Set before tracking, and left set afterwards, because the chosen command arrives as a
    // separate message.
    State().menu_target = this;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, x, y, GetOwnerWnd());
}

void CVisualOb::DeleteChild(CVisualOb* child) {
    // Closed while still linked, so that State() and other climbs reach the right root. The child
    // must be in this object's list: it is disposed of even if RemoveChild doesn't find it.
    child->Close();
    RemoveChild(child);
    dispose(child);
}

void CVisualOb::dispose(CVisualOb* child) {
    if (child->busy_ > 0) child->doomed_ = true;
    else delete child;
}

void CVisualOb::PaintChildren(CDC* dc) {
    iterator_ptr it(CreateChildIterator());
    for (it->Last(); !it->IsDone(); it->Prev()) {
        CVisualOb* c = it->CurrentItem();
        if (!c->IsOpen()) continue;
        CRect r = c->GetRect();
        if (!dc->RectVisible(r)) continue;
        // Lets the child draw from its own (0, 0). The rectangles are content coordinates, so the
        // caller's origin must already allow for scrolling; it is restored after each child.
        CPoint old = dc->OffsetViewportOrg(r.left, r.top);
        c->Draw(dc);
        dc->SetViewportOrg(old);
    }
}

void CVisualOb::FillBackBuffer(CDC* dc) {
    CRect clip;
    dc->GetClipBox(&clip);
    dc->FillSolidRect(clip, GetSysColor(COLOR_WINDOW));
}

void CVisualOb::MoveFocusInTabOrder(bool forward) {
    CVisualOb* v = this;
    CVisualOb* wrap = nullptr;
    while (v->parent_) {
        CVisualOb* candidate = nullptr;
        // Reset at each level, so the wrap target comes from the last group searched. With orders
        // 1, 3, 5, going forward from 3 picks 5; from 5 there is no candidate and wrap is 1.
        wrap = nullptr;
        const int mine = v->tab_order_;
        iterator_ptr it(v->parent_->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) {
            CVisualOb* c = it->CurrentItem();
            const int t = c->tab_order_;
            if (t < 0) continue;
            if (forward) {
                if (t > mine && (!candidate || t < candidate->tab_order_)) candidate = c;
                if (!wrap || t < wrap->tab_order_) wrap = c;
            } else {
                if (t < mine && (!candidate || t > candidate->tab_order_)) candidate = c;
                if (!wrap || t > wrap->tab_order_) wrap = c;
            }
        }
        if (candidate) {
            candidate->SetFocus();
            return;
        }
        // A parent outside the tab order closes the group, and focus wraps inside it; otherwise
        // the search goes on among the parent's siblings.
        if (v->parent_->tab_order_ < 0) break;
        v = v->parent_;
    }
    CVisualOb* window = window_ancestor();
    if (wrap) {
        // When the only tab stop already has the focus, SetFocus would return at once, so the
        // window is asked to take the focus first.
        if (wrap == State().focus && window) window->window_take_focus();
        wrap->SetFocus();
    } else if (window) {
        window->SetFocus();
    }
}

bool CVisualOb::FocusChildInTabOrder(bool backward) {
    CVisualOb* best = nullptr;
    iterator_ptr it(CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        CVisualOb* c = it->CurrentItem();
        if (c->tab_order_ < 0) continue;
        // The strict comparison leaves ties to the child nearest the front.
        if (!best || (backward ? c->tab_order_ > best->tab_order_ : c->tab_order_ < best->tab_order_)) best = c;
    }
    if (!best) return false;
    best->SetFocus();
    return true;
}
