/*
 * Wraps the content a document object supplies and keeps frame and content the same size. Opening
 * registers as a listener, fetches the content, fits the frame to it and then opens the base
 * class. Size changes travel both ways: FitToContent passes the content's wish up to the parent,
 * while SetRect hands a given size down to the content.
 */
#include "panel/control_frame2.h"

#include "document/CDocOb.h"
#include "panel/layout_limits.h"
#include "panel/single_child_slot.h"

#include <algorithm>

control_frame2::control_frame2(CDocOb* shown) : CPaintObject(shown) {
    SetFlags(VF_SIZE_TO_CONTENT | VF_MOUSE_TRANSPARENT | VF_DRAG_MOVABLE | VF_OWNED_BY_PARENT, true);
}

control_frame2::~control_frame2() {
    // Done here because, once this destructor ends, virtual calls no longer reach this class's
    // overrides.
    Close();
    DeleteOwnedChildren();
}

void control_frame2::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (code == 50) {
        if (child_) child_->OnNotify(notifier, code, datum);
        return;
    }
    CPaintObject::OnNotify(notifier, code, datum);
}

void control_frame2::AcceptDrop(CVisualOb* source) {
    if (child_) child_->AcceptDrop(source);
}

void control_frame2::AddChild(CVisualOb* child, bool at_front) {
    replace_single_child(this, child_, child);
    CPaintObject::AddChild(child, at_front);
}

void control_frame2::ensure_content() {
    // The object is asked only while there is no child, and child_ is tested again afterwards
    // because it may have supplied none.
    if (!child_)
        if (CDocOb* ob = GetDocOb()) ob->AddPanelContent(this);
    if (!child_) return;
    child_->SetRect(GetClientRect());
    // The flag is copied upwards but never cleared here.
    if (child_->TestFlags(VF_KEEPS_OWN_SIZE)) SetFlags(VF_KEEPS_OWN_SIZE, true);
}

CSize control_frame2::GetPreferredSize() {
    ensure_content();
    if (!child_) return {empty_extent, empty_extent};
    return panel_layout::clamp_size(child_->GetPreferredSize());
}

void control_frame2::FitToContent(CVisualOb*) {
    CSize size = GetPreferredSize();
    // Such content can enlarge the frame beyond its preferred size: 80 x 30 preferred and 100 x 20
    // now give 100 x 30.
    if (child_ && child_->TestFlags(VF_KEEPS_OWN_SIZE)) {
        const CRect now = child_->GetRect();
        size.cx = std::max(size.cx, panel_layout::clamp_extent(now.Width()));
        size.cy = std::max(size.cy, panel_layout::clamp_extent(now.Height()));
    }
    const CRect r = GetRect();
    const CPoint at(panel_layout::clamp_position(r.left), panel_layout::clamp_position(r.top));
    const CRect fitted(at, size);
    // Stopping on an unchanged rect keeps the parent from laying out again for nothing.
    if (fitted == r) return;
    // The base version is called directly, so this class's SetRect does not resize the content in
    // turn.
    CPaintObject::SetRect(fitted);
    if (CVisualOb* parent = GetParent()) parent->FitToContent(this);
}

void control_frame2::SetRect(const CRect& r) {
    CPaintObject::SetRect(r);
    if (child_) {
        // The content's rect is relative to the frame, so it starts at 0, 0 wherever the frame
        // stands.
        const CRect now = GetRect();
        child_->SetRect(CRect(0, 0, now.Width(), now.Height()));
    }
}

void control_frame2::Open() {
    // The check keeps a reopened frame from registering twice.
    if (CDocOb* ob = GetDocOb(); ob && !ob->HasListener(this)) ob->AddListener(this);
    ensure_content();
    FitToContent(nullptr);
    CPaintObject::Open();
}
