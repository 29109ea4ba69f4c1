#pragma once
// A free group: children keep their positions and are sized to what they
// prefer whenever the group is placed. UI thread only.

#include "panel/CPaintObject.h"

class GroupLoose : public CPaintObject {
public:
    GroupLoose() = default;
    ~GroupLoose() override;

    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children_); }
    void SetFocus() override;
    void SetRect(const CRect& r) override;
    // Reaches the right and bottom edge of the furthest child.
    CSize GetPreferredSize() override;

    // Adds the child at the back; answers it.
    CVisualOb* Add(CVisualOb* child);
    // Moves the children together so that the top-most and left-most start
    // at 0.
    void MoveChildrenToOrigin();

private:
    visual_ob_list children_;
};

// The size reaching every child's left + preferred width and top +
// preferred height; 0 x 0 without children.
CSize extent_of_preferred(CVisualOb* parent);
