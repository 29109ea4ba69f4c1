#pragma once
// The content of a sub-container shown on its parent's panel: the group's
// rect is exactly its children's bounding box, whose top-left (the origin)
// is the group's content offset. Children thus keep the positions they
// have on the sub-container's own panel. It follows children that move,
// come and go while it is open. UI thread only.

#include "document/CDocOb.h"
#include "panel/control_group.h"

#include <vector>

class control_group_auto_size : public control_group {
public:
    explicit control_group_auto_size(CContainer* container);
    ~control_group_auto_size() override;

    // Code 35 from a child's object refits the group.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    CPoint GetScrollOffset() override { return origin_; }
    void BringChildIntoView(CVisualOb*) override {}
    int GetViewKind() override { return VIEW_PANEL; }
    void Draw(CDC* dc) override;
    void Open() override;
    void InvalidateArea(const CRect& r) override;
    // The union of the children's rects; stores its top-left as the origin.
    CSize GetPreferredSize() override;
    void AddChild(CVisualOb* child, bool at_front) override;
    void RemoveChild(CVisualOb* child) override;

    CPoint GetOrigin() const { return origin_; }

private:
    void resize();
    void listen_to_object_of(CVisualOb* child);
    void stop_listening_to_object_of(CVisualOb* child);

    CPoint origin_;
    std::vector<Notifier*> watched_; // the shown objects of the children, once each
};
