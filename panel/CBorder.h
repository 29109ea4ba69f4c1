#pragma once
// A frame of one child with a bevelled edge: a margin of 1 pixel, or 3
// with 0x20, on the right and bottom. The panel view shows no edge; the
// structure view does. UI thread only.

#include "framework/gui/gui_types.h"
#include "panel/CPaintObject.h"

class CBorder : public CPaintObject {
public:
    static constexpr COLORREF light_edge_colour = 0xB4B4B4;

    explicit CBorder(CDocOb* shown = nullptr) : CPaintObject(shown) {}
    ~CBorder() override;

    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_single(child_); }
    // Never smaller than the child and the margin.
    void SetRect(const CRect& r) override;
    // The child's preferred size and the margin; 10 x 10 without a child.
    CSize GetPreferredSize() override;
    void AddChild(CVisualOb* child, bool at_front) override;
    void Paint(CDC* dc) override;

    int Margin() const { return TestFlags(VF_KEEPS_OWN_SIZE) ? 3 : 1; }
    CVisualOb* GetChild() const { return child_; }

private:
    CVisualOb* child_ = nullptr;
};
