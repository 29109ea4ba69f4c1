/*
 * Lays out children that choose their own positions. Placing the group resizes each child to its
 * clamped preferred size and leaves its top left corner alone; the group's own preferred size is
 * measured from the same corners and sizes.
 */
#include "panel/GroupLoose.h"

#include "framework/gui/CWnd.h"
#include "panel/layout_limits.h"

#include <algorithm>
#include <memory>
#include <vector>

CSize extent_of_preferred(CVisualOb* parent) {
    int64_t width = 0, height = 0;
    std::unique_ptr<it_visual_ob> it(parent->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        CVisualOb* c = it->CurrentItem();
        const CRect r = c->GetRect();
        const CSize s = panel_layout::clamp_size(c->GetPreferredSize());
        // Added in 64 bits, so a far-out child cannot overflow before the clamp. The maximum
        // starts at 0: a child at -50 that is 30 wide adds nothing.
        width = std::max<int64_t>(width, int64_t{r.left} + s.cx);
        height = std::max<int64_t>(height, int64_t{r.top} + s.cy);
    }
    return {panel_layout::clamp_extent(width), panel_layout::clamp_extent(height)};
}

GroupLoose::~GroupLoose() {
    Close();
    DeleteOwnedChildren();
}

void GroupLoose::SetFocus() {
    // The group takes the focus itself only when no child did.
    if (!FocusChildInTabOrder(GetKeyState(VK_SHIFT) < 0)) CPaintObject::SetFocus();
}

CSize GroupLoose::GetPreferredSize() { return extent_of_preferred(this); }

void GroupLoose::SetRect(const CRect& r) {
    CPaintObject::SetRect(r);
    // Works on a copy, so a child's SetRect may change the list without upsetting the loop.
    const std::vector<CVisualOb*> children(children_.begin(), children_.end());
    for (CVisualOb* c : children) {
        const CRect at = c->GetRect();
        c->SetRect(CRect(at.TopLeft(), panel_layout::clamp_size(c->GetPreferredSize())));
    }
}

CVisualOb* GroupLoose::Add(CVisualOb* child) {
    if (child) AddChild(child, false);
    return child;
}

void GroupLoose::MoveChildrenToOrigin() {
    if (children_.empty()) return;
    // From the first child, not from a guess: children all far out still
    // come home.
    const CPoint first = children_.front()->GetRect().TopLeft();
    int left = first.x, top = first.y;
    for (CVisualOb* c : children_) {
        const CRect r = c->GetRect();
        left = std::min(left, r.left);
        top = std::min(top, r.top);
    }
    if (left == 0 && top == 0) return;
    const std::vector<CVisualOb*> children(children_.begin(), children_.end());
    // The least left and top may come from different children: lefts of 10 and -5 become 15 and 0.
    for (CVisualOb* c : children) c->Offset(-left, -top);
}
