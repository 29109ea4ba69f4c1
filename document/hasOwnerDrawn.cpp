/*
 * Ties an object that draws its own face to the widgets showing it, so that either end may be
 * destroyed first. A widget enters the owner's list in its constructor and leaves it in
 * forget_owner, which both destructors reach. CreateWidget also makes the widget a listener of the
 * source notifier.
 */
#include "document/hasOwnerDrawn.h"

#include "document/CDocOb.h"
#include "document/CVisualOb.h"
#include "document/document_visuals.h"

#include <algorithm>

hasOwnerDrawn::~hasOwnerDrawn() {
    // A copy is walked because each forget_owner erases its widget from widgets_.
    const std::vector<owner_drawn_widget*> widgets = widgets_;
    for (owner_drawn_widget* w : widgets) w->forget_owner();
}

CVisualOb* hasOwnerDrawn::CreateWidget(CVisualOb* parent) {
    document_visuals* v = current_document_visuals();
    if (!v || !parent) return nullptr;
    CVisualOb* widget = v->create_owner_drawn_widget(this, parent->TestFlags(VF_KEEPS_OWN_SIZE));
    if (!widget) return nullptr;
    parent->AdoptChild(widget, false);
    if (source_) source_->AddListener(widget);
    return widget;
}

void hasOwnerDrawn::SizeDocOb(CDocOb* ob) {
    if (!ob) return;
    const CSize s = GetSize();
    for (int kind : {int(VIEW_STRUCTURE), int(VIEW_PANEL)}) {
        const CRect r = ob->GetRect(kind);
        ob->SetRect(kind, CRect(r.TopLeft(), CSize(s.cx, s.cy + title_height)));
    }
}

owner_drawn_widget::owner_drawn_widget(hasOwnerDrawn* owner, bool ask_view, Notifiable* self)
    : owner_(owner), ask_view_(ask_view), self_(self) {
    if (owner_) owner_->widgets_.push_back(this);
}

owner_drawn_widget::~owner_drawn_widget() { forget_owner(); }

void owner_drawn_widget::forget_owner() {
    if (!owner_) return;
    // The list and the source are reached through owner_, so it is cleared last; a repeated call
    // then returns at once.
    std::erase(owner_->widgets_, this);
    if (Notifier* source = owner_->GetSourceNotifier()) source->RemoveListener(self_);
    owner_ = nullptr;
}

bool owner_drawn_widget::source_leaves(Notifier* notifier, int code) const {
    return owner_ && notifier == owner_->GetSourceNotifier() && (code == NOTIFY_DESTROYED || code == NOTIFY_LEAVING);
}

CSize owner_drawn_widget::preferred_size(int view_kind) const {
    if (!owner_) return {0, 0};
    // ShowsInView answers false unless overridden, so such a face shrinks to 1 x 1 here.
    if (ask_view_ && !owner_->ShowsInView(view_kind)) return {1, 1};
    return owner_->GetSize();
}
