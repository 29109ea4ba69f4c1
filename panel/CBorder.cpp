/*
 * Wraps one child in a margin and draws a two-tone edge round it. Sizes run outward from the
 * child: its clamped preferred size plus the margin is the least the border accepts, and SetRect
 * widens a smaller rectangle to that before giving the child what remains inside the margin.
 */
#include "panel/CBorder.h"

#include "document/CDocOb.h"
#include "framework/gui/CDC.h"
#include "framework/gui/system_metrics.h"
#include "panel/layout_limits.h"
#include "panel/single_child_slot.h"

#include <algorithm>

CBorder::~CBorder() {
    Close();
    DeleteOwnedChildren();
}

CSize CBorder::GetPreferredSize() {
    if (!child_) return {10, 10};
    const CSize s = panel_layout::clamp_size(child_->GetPreferredSize());
    return {s.cx + Margin(), s.cy + Margin()};
}

void CBorder::SetRect(const CRect& rect) {
    CRect r = rect;
    if (child_) {
        const CSize need = GetPreferredSize();
        // With a child 100 wide and a margin of 1, a rectangle 50 wide becomes 101 and the child
        // gets its 100.
        r.right = r.left + std::max(panel_layout::clamp_extent(r.Width()), need.cx);
        r.bottom = r.top + std::max(panel_layout::clamp_extent(r.Height()), need.cy);
        child_->SetRect(CRect(0, 0, r.Width() - Margin(), r.Height() - Margin()));
    }
    CPaintObject::SetRect(r);
}

void CBorder::AddChild(CVisualOb* child, bool at_front) {
    replace_single_child(this, child_, child);
    CPaintObject::AddChild(child, at_front);
}

void CBorder::Paint(CDC* dc) {
    if (GetViewKind() == VIEW_PANEL) return;
    const CRect c = GetClientRect();
    const int w = c.Width(), h = c.Height();
    if (w <= 0 || h <= 0) return;
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* old = dc->SelectObject(&shadow);
    const CPoint right_bottom[] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    dc->Polyline(right_bottom, 3);
    CPen light(PS_SOLID, 1, light_edge_colour);
    dc->SelectObject(&light);
    // Drawn second, so the light edge takes the bottom left corner, where both lines meet.
    const CPoint left_top[] = {{0, h - 1}, {0, 0}, {w - 1, 0}};
    dc->Polyline(left_top, 3);
    if (old) dc->SelectObject(old);
}
