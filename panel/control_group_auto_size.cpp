/*
 * Shrinks or grows a group to the box around its children and shifts their drawing so that the box
 * starts at the group's corner. origin_ holds that shift; measuring sets it, and drawing and
 * invalidation both apply it. The group listens to the objects its children show, and a move of
 * one of them, like adding or removing a child, leads to resize. That method compares old and new
 * size and origin and tells the parent and children what changed.
 */
#include "panel/control_group_auto_size.h"

#include "document/CContainer.h"
#include "framework/gui/CDC.h"
#include "panel/layout_limits.h"

#include <algorithm>
#include <memory>

using panel_layout::clamp_position;

namespace {

// A stored rect as layout may use it: within reach and never inside out.
CRect usable(const CRect& r) {
    const int left = clamp_position(r.left), top = clamp_position(r.top);
    // Widening first keeps the difference from overflowing: 2000000000 minus -2000000000 does not
    // fit an int.
    return {left, top, left + panel_layout::clamp_extent(int64_t{r.right} - r.left),
            top + panel_layout::clamp_extent(int64_t{r.bottom} - r.top)};
}

} // namespace

control_group_auto_size::control_group_auto_size(CContainer* container) : control_group(container) {
    SetFlags(VF_SIZE_TO_CONTENT | VF_MOUSE_TRANSPARENT, true);
}

control_group_auto_size::~control_group_auto_size() {
    // Objects may outlive the group, so it has to leave their listener lists before it is gone.
    for (Notifier* n : watched_) n->RemoveListener(this);
    watched_.clear();
    Close();
}

void control_group_auto_size::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    const bool from_container = GetContainer() && notifier == static_cast<Notifier*>(GetContainer());
    // The notifier is going away, so its pointer is dropped without a call; the destructor would
    // otherwise use it later. Messages from the group's own container are left to the base class.
    if ((code == NOTIFY_DESTROYED || code == NOTIFY_LEAVING) && !from_container)
        std::erase(watched_, notifier);
    if (code == NOTIFY_MOVED && !from_container) {
        resize();
        return;
    }
    control_group::OnNotify(notifier, code, datum);
}

void control_group_auto_size::Draw(CDC* dc) {
    // With origin_ at (30, 20), a child stored at (30, 20) is drawn at the group's corner.
    const CPoint old = dc->OffsetViewportOrg(-origin_.x, -origin_.y);
    PaintChildren(dc);
    dc->SetViewportOrg(old);
}

void control_group_auto_size::Open() {
    control_group::Open();
    resize();
}

void control_group_auto_size::InvalidateArea(const CRect& r) {
    CRect in_group = r;
    // Children report areas in their own unshifted coordinates, so the shift used in Draw is
    // applied here too.
    in_group.OffsetRect(CPoint() - origin_);
    control_group::InvalidateArea(in_group);
}

// Measuring also stores origin_, so a call changes where children are drawn. Children at (10,
// 10)-(50, 30) and (40, 20)-(90, 60) give origin (10, 10) and size 80 x 50 before clamping.
CSize control_group_auto_size::GetPreferredSize() {
    CRect all;
    bool started = false;
    for (CVisualOb* c : children_) {
        const CRect r = usable(c->GetRect());
        // A child without area would otherwise pull the box towards its position.
        if (r.IsRectEmpty()) continue;
        if (!started) all = r, started = true;
        else all.UnionRect(all, r);
    }
    origin_ = all.TopLeft();
    return panel_layout::clamp_size(all.Size());
}

void control_group_auto_size::AddChild(CVisualOb* child, bool at_front) {
    control_group::AddChild(child, at_front);
    listen_to_object_of(child);
    resize();
}

void control_group_auto_size::RemoveChild(CVisualOb* child) {
    // The base class removes the child first, so the search for another child showing the same
    // object does not find this one. The child must still exist afterwards, as its object is asked
    // for.
    control_group::RemoveChild(child);
    stop_listening_to_object_of(child);
    resize();
}

void control_group_auto_size::listen_to_object_of(CVisualOb* child) {
    CDocOb* ob = child ? child->GetDocOb() : nullptr;
    if (!ob) return;
    Notifier* n = ob;
    // One registration serves every child that shows the same object.
    if (std::find(watched_.begin(), watched_.end(), n) != watched_.end()) return;
    n->AddListener(this);
    watched_.push_back(n);
}

void control_group_auto_size::stop_listening_to_object_of(CVisualOb* child) {
    CDocOb* ob = child ? child->GetDocOb() : nullptr;
    if (!ob) return;
    Notifier* n = ob;
    for (CVisualOb* c : children_)
        if (c->GetDocOb() == ob) return; // another child still shows it
    auto at = std::find(watched_.begin(), watched_.end(), n);
    if (at == watched_.end()) return;
    n->RemoveListener(this);
    watched_.erase(at);
}

void control_group_auto_size::resize() {
    // Before opening nothing is measured; Open calls this again once the base class has opened.
    if (!IsOpen()) return;
    // Saved first, because GetPreferredSize overwrites origin_.
    const CPoint old_origin = origin_;
    const CRect old = GetRect();
    const CSize size = GetPreferredSize();
    if (size != old.Size()) SetRect(CRect(old.TopLeft(), size));
    // The origin counts as well: moving all children equally leaves the size alone but still needs
    // a repaint.
    if (size == old.Size() && origin_ == old_origin) return;
    if (CVisualOb* parent = GetParent()) {
        parent->FitToContent(this);
        CRect both;
        // Covers the old area too, so that what a shrinking group gives up is redrawn by the
        // parent.
        both.UnionRect(old, GetRect());
        parent->InvalidateArea(both);
    }
    if (origin_ != old_origin) {
        // A smaller origin moves children the other way: from (30, 20) to (10, 20) they appear 20
        // to the right, so d is (20, 0).
        const CPoint d = old_origin - origin_;
        std::unique_ptr<it_visual_ob> it(CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) it->CurrentItem()->OnParentMoved(d.x, d.y);
    }
}
