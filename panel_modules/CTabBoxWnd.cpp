/*
 * Shows the current page of a tab box by creating visuals for that page's members and discarding
 * the previous ones. Open listens to the box, removes the members' visuals from the enclosing
 * views, then calls ShowPage; later notices repeat parts of this. AcceptDrop and DropAt move
 * existing visuals across the window's edge and update the box's member list to match. The box can
 * go first, so box_ is cleared on its notice and tested before use.
 */
#include "panel_modules/CTabBoxWnd.h"

#include "framework/message_box.h"
#include "panel/control_frame2.h"
#include "panel_modules/CTabBox.h"

#include <vector>

namespace {

std::vector<CVisualOb*> children_of(CVisualOb* v) {
    // A snapshot, so that callers can remove or delete children while they loop.
    std::vector<CVisualOb*> out;
    std::unique_ptr<it_visual_ob> it(v->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) out.push_back(it->CurrentItem());
    return out;
}

bool lies_inside(const CRect& r, const CRect& within) {
    return r.left >= within.left && r.top >= within.top && r.right <= within.right && r.bottom <= within.bottom;
}

bool holds_tab_box(CVisualOb* v) {
    auto* frame = dynamic_cast<control_frame2*>(v);
    return frame && dynamic_cast<CTabBoxWnd*>(frame->GetChild());
}

} // namespace

CTabBoxWnd::CTabBoxWnd(CTabBox* box)
    : CMyView_base(box ? box->GetContainer() : nullptr), box_(box), box_notifier_(static_cast<CDocOb*>(box)) {
    SetFlags(window_flags, true);
}

CTabBoxWnd::~CTabBoxWnd() {
    Close();
}

void CTabBoxWnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    handler_guard guard(this);
    if (box_ && notifier == box_notifier_) {
        if (code == NOTIFY_PAGE_CHANGED) {
            ShowPage(box_->GetPage());
            return;
        }
        // Cleared so that Close and ShowPage leave the box alone; the notice still goes on to the
        // base class.
        if (code == NOTIFY_DESTROYED || code == NOTIFY_LEAVING) box_ = nullptr;
    }
    if (code == NOTIFY_CHILD_ADDED) return;
    // A member re-titled is made afresh here, and the view that made it
    // afresh too (it heard the notice first) loses it again.
    if (code == NOTIFY_OPTIONS_CHANGED) {
        auto* object = reinterpret_cast<CDocOb*>(datum); // compared, never followed
        if (box_ && object != static_cast<CDocOb*>(box_) && box_->Holds(object)) {
            take_members_off_views_around();
            ShowPage(box_->GetPage());
        }
        return;
    }
    CMyView_base::OnNotify(notifier, code, datum);
}

void CTabBoxWnd::Open() {
    if (box_ && !box_->HasListener(this)) box_->AddListener(this);
    // The base opens first because ShowPage does nothing while the window is closed.
    CMyView_base::Open();
    take_members_off_views_around();
    if (box_) ShowPage(box_->GetPage());
}

void CTabBoxWnd::Close() {
    if (box_) box_->RemoveListener(this);
    CMyView_base::Close();
}

void CTabBoxWnd::take_members_off_views_around() {
    if (!box_) return;
    for (CVisualOb* p = GetParent(); p; p = p->GetParent()) {
        auto* view = dynamic_cast<CMyView_base*>(p);
        if (!view || view->GetContainer() != GetContainer()) continue;
        // Members of boxes on its pages too: they show only where their box does.
        for (CVisualOb* c : children_of(view)) {
            // Holds is true for the box itself too, so it is excluded; otherwise the box's own
            // visual would be deleted.
            CDocOb* shown = c->GetDocOb();
            if (shown && shown != static_cast<CDocOb*>(box_) && box_->Holds(shown)) view->DeleteChild(c);
        }
    }
}

void CTabBoxWnd::ShowPage(int page) {
    if (!IsOpen() || !box_) return;
    DeleteOwnedChildren();
    const std::vector<CTabBox::member> members = box_->GetMembers();
    for (const CTabBox::member& m : members) {
        if (page != -1 && m.page != page) continue;
        CVisualOb* visual = m.object->CreateVisual(GetViewKind());
        if (!visual) continue;
        AdoptChild(visual, false);
        visual->Open();
    }
    Repaint();
}

CMyView_base* CTabBoxWnd::view_around() {
    for (CVisualOb* p = GetParent(); p; p = p->GetParent())
        if (auto* view = dynamic_cast<CMyView_base*>(p)) return view;
    return nullptr;
}

void CTabBoxWnd::AcceptDrop(CVisualOb* source) {
    if (!source || !box_) return;
    // The window's top left corner in the source's coordinates. With it at (100, 50), a control at
    // (120, 60) is moved by (-100, -50) to (20, 10) here, the same spot on the screen.
    const CPoint origin = MapPointTo(source, CPoint());
    const CRect mine(origin, GetClientRect().Size());
    // While every page is shown (-1), new members go to page 0.
    const int page = box_->GetPage() < 0 ? 0 : box_->GetPage();
    for (CVisualOb* v : children_of(source)) {
        if (v == this || !v->IsSelected() || !lies_inside(v->GetRect(), mine)) continue;
        if (holds_tab_box(v)) {
            qv::message_box(nested_refusal, "Corvalune", qv::MB_OK | qv::MB_ICONERROR);
            return;
        }
        CDocOb* object = v->GetDocOb();
        if (!object || box_->Holds(object)) continue;
        v->Close();
        // Removed, not deleted: the same visual goes on under this window.
        source->RemoveChild(v);
        AddChild(v, false);
        box_->AddMember(object, page);
        v->Offset(-origin.x, -origin.y);
        v->Open();
    }
}

void CTabBoxWnd::DropAt(CPoint p) {
    CMyView_base* outside = view_around();
    if (GetClientRect().PtInRect(p) || !outside || !box_) {
        CMyView_base::DropAt(p);
        return;
    }
    // The reverse of AcceptDrop: the origin is added, so (20, 10) in a window at (100, 50) becomes
    // (120, 60) outside.
    const CPoint origin = MapPointTo(outside, CPoint());
    for (CVisualOb* v : children_of(this)) {
        if (!v->IsSelected()) continue;
        v->Close();
        RemoveChild(v);
        outside->AddChild(v, false);
        box_->RemoveMember(v->GetDocOb());
        v->Offset(origin.x, origin.y);
        v->Open();
    }
}
