#pragma once
// The frame of a document object on a panel (a module, or a sub-container
// shown on its parent's panel): on opening it asks the object for its
// content and sizes itself to it. The content is owned, so it is rebuilt
// at every opening. A frame whose object gives no content is 20 x 20.
// UI thread only.

#include "panel/CPaintObject.h"

class control_frame2 : public CPaintObject {
public:
    static constexpr int empty_extent = 20;

    explicit control_frame2(CDocOb* shown);
    ~control_frame2() override;

    // Code 50 goes on to the content.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_single(child_); }
    // Frames stay where their object puts them.
    void MoveSnapped(int, int) override {}
    void AcceptDrop(CVisualOb* source) override;
    void Open() override;
    // The content takes the whole frame.
    void SetRect(const CRect& r) override;
    CSize GetPreferredSize() override;
    // Never smaller than a content with 0x20.
    void FitToContent(CVisualOb* child) override;
    void AddChild(CVisualOb* child, bool at_front) override;

    CVisualOb* GetChild() const { return child_; }

private:
    void ensure_content();

    CVisualOb* child_ = nullptr;
};
