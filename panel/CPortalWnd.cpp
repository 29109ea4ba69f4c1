/*
 * Fills a portal with the panel of another module and empties it when that module goes. Open looks
 * the source up, refuses one already showing above, listens to it and lets it populate the portal;
 * Layout then fits the content inside the rect. Listening and content end separately:
 * forget_source stops only the listening, while DropSource and Close delete the content as well.
 */
#include "panel/CPortalWnd.h"

#include "document/CContainer.h"
#include "document/CPortal.h"
#include "panel/CMyView_base.h"
#include "panel/layout_limits.h"
#include "panel/single_child_slot.h"

#include <algorithm>

CPortalWnd::CPortalWnd(CPortal* portal) : CPaintObject(portal), portal_(portal) {
    SetFlags(uint32_t{VF_REPAINT_ON_NOTICE} | VF_DRAG_MOVABLE | uint32_t{VF_OWNED_BY_PARENT} | VF_KEEPS_OWN_SIZE, true);
}

CPortalWnd::~CPortalWnd() {
    Close();
    if (content_) DeleteChild(content_); // put in while closed
    if (portal_) portal_->RemoveListener(this);
}

CDocOb* CPortalWnd::GetDocOb() { return portal_; }

void CPortalWnd::AddChild(CVisualOb* child, bool at_front) {
    replace_single_child(this, content_, child);
    CPaintObject::AddChild(child, at_front);
}

SkinInfo* CPortalWnd::GetSkin() {
    // A source that is no container, or no source at all, fails the cast and leaves the base's
    // skin.
    if (auto* container = dynamic_cast<CContainer*>(source_)) return container->GetSkin();
    return CPaintObject::GetSkin();
}

// Climbs from the parent to the root and tests each ancestor's document object, view container and
// portal source. If A's panel has a portal showing B, and a portal inside B names A, the walk from
// the inner portal reaches A and answers true.
bool CPortalWnd::shows_above(CUG* source) {
    for (CVisualOb* p = GetParent(); p; p = p->GetParent()) {
        if (p->GetDocOb() == static_cast<CDocOb*>(source)) return true;
        if (auto* view = dynamic_cast<CMyView_base*>(p); view && view->GetContainer() == source) return true;
        if (auto* portal = dynamic_cast<CPortalWnd*>(p); portal && portal->GetSource() == source) return true;
    }
    return false;
}

void CPortalWnd::Open() {
    if (portal_) {
        // Close stops listening to the portal, so a reopened face has to register again; the test
        // prevents a second registration.
        if (!portal_->HasListener(this)) portal_->AddListener(this);
        SetSelected(portal_->IsSelected());
    }
    CUG* found = portal_ && !source_ ? portal_->FindSubPanelSource() : nullptr;
    if (found && !shows_above(found)) {
        // Set before PopulateView, because portals nested in the new content compare against it in
        // shows_above.
        source_ = found;
        source_->AddListener(this);
        source_->PopulateView(this);
        Layout();
    }
    CPaintObject::Open();
}

void CPortalWnd::Layout() {
    if (!content_) return;
    content_->GetPreferredSize(); // a scrolling window takes the portal's mode here
    // The rect comes from the patch: measured without overflow.
    const CRect own = GetRect();
    const int w = panel_layout::clamp_extent(int64_t(own.right) - own.left);
    const int h = panel_layout::clamp_extent(int64_t(own.bottom) - own.top);
    // A rect of 100 x 60 that clamp_extent leaves alone gives (4, 4, 96, 56). Below 8 pixels the
    // far edge stays at the inset, so the content gets zero extent, not a negative one.
    content_->SetRect(CRect(inset, inset, std::max(inset, w - inset), std::max(inset, h - inset)));
}

void CPortalWnd::SetRect(const CRect& r) {
    CPaintObject::SetRect(r); // the portal keeps it for the panel
    Layout();
}

void CPortalWnd::forget_source() {
    if (source_) source_->RemoveListener(this);
    source_ = nullptr;
}

void CPortalWnd::DropSource() {
    forget_source();
    if (content_) DeleteChild(content_);
    Repaint();
}

void CPortalWnd::Close() {
    if (portal_) portal_->RemoveListener(this);
    forget_source();
    if (content_) DeleteChild(content_);
    CPaintObject::Close();
}

void CPortalWnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    const bool from_source = source_ && notifier == static_cast<Notifier*>(source_);
    if (from_source && (code == NOTIFY_LEAVING || code == NOTIFY_DESTROYED)) {
        // Not passed on: the base would delete this visual, and the portal outlives its source.
        DropSource();
        return;
    }
    // Open searches only while source_ is null, so forgetting it here is what makes the next
    // opening look again.
    if (code == NOTIFY_SUBPANEL_CHANGED) {
        // The parent view opens this face again at once and looks anew.
        forget_source();
        return;
    }
    if (portal_ && notifier == static_cast<Notifier*>(portal_) && (code == NOTIFY_LEAVING || code == NOTIFY_DESTROYED))
        portal_ = nullptr; // the base deletes this visual next
    CPaintObject::OnNotify(notifier, code, datum);
}
