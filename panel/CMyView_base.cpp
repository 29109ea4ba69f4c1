/*
 * Keeps a list of visuals matching the children of one container. The constructor registers the
 * view as a listener, and OnNotify then adds, replaces or reopens entries of children_ as notices
 * arrive. A visual is found again through the document object it shows. Once the container reports
 * its end, container_ is null and no more visuals are added.
 */
#include "panel/CMyView_base.h"

#include "document/CContainer.h"
#include "panel/panel_shell_hooks.h"

#include <algorithm>
#include <vector>

CMyView_base::CMyView_base(CContainer* container) : container_(container) {
    if (container_) container_->AddListener(this);
}

CMyView_base::~CMyView_base() {
    Close();
    DeleteOwnedChildren();
    // A container that has already reported its end is not touched here, because OnNotify cleared
    // the pointer.
    if (container_) container_->RemoveListener(this);
}

int CMyView_base::GetGridSize() { return panel_snaps_to_grid(GetDocument()) ? snap_grid : 1; }

CVisualOb* CMyView_base::child_showing(intptr_t object) {
    // Only addresses are compared, so the object itself is not read.
    for (CVisualOb* c : children_)
        if (reinterpret_cast<intptr_t>(c->GetDocOb()) == object) return c;
    return nullptr;
}

void CMyView_base::add_visual_of(Notifier* notifier, intptr_t object) {
    if (!container_ || notifier != static_cast<Notifier*>(container_)) return;
    // The notice names a child; nothing else is trusted to be an object.
    auto* child = reinterpret_cast<CDocOb*>(object);
    const std::vector<CDocOb*>& children = container_->GetChildren();
    if (!child || std::find(children.begin(), children.end(), child) == children.end()) return;
    CVisualOb* visual = child->CreateVisual(GetViewKind());
    if (!visual) return;
    // Adoption comes before opening because the repaint on opening goes through the parent.
    AdoptChild(visual, false);
    visual->Open();
    BringChildIntoView(visual);
}

void CMyView_base::reopen_children() {
    // The loop runs over a copy, so a change to children_ during a close or open does not upset
    // its iterators.
    const std::vector<CVisualOb*> children(children_.begin(), children_.end());
    for (CVisualOb* c : children) {
        if (!c->IsOpen()) continue;
        c->Close();
        c->Open();
    }
}

void CMyView_base::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    handler_guard guard(this);
    switch (code) {
    case NOTIFY_OPTIONS_CHANGED:
        // The old visual goes first, then a fresh one is made. If the object is no longer among
        // the container's children, only the deletion happens.
        if (CVisualOb* c = child_showing(datum)) DeleteChild(c);
        add_visual_of(notifier, datum);
        return;
    case NOTIFY_PLUGS_CHANGED:
        if (CVisualOb* c = child_showing(datum); c && c->IsOpen()) {
            c->Close();
            c->Open();
            c->BringToFront();
        }
        return;
    case NOTIFY_CHILD_ADDED:
        add_visual_of(notifier, datum);
        return;
    case NOTIFY_SKIN_CHANGED:
        reopen_children();
        Repaint();
        return;
    case NOTIFY_DESTROYED:
    case NOTIFY_LEAVING:
        // The same codes can come from other notifiers, and those must leave container_ as it is.
        if (container_ && notifier == static_cast<Notifier*>(container_)) container_ = nullptr;
        CPaintObject::OnNotify(notifier, code, datum);
        return;
    default:
        CPaintObject::OnNotify(notifier, code, datum);
    }
}

void CMyView_base::OnChildActivated(CVisualOb* child, bool activate) {
    if (!activate) return;
    // A null child, or one that refuses the focus, leaves the focus with the view itself.
    if (child && child->AcceptsFocus()) child->SetFocus();
    else SetFocus();
}
