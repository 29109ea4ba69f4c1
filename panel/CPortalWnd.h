#pragma once
// The face of a sub-panel on a panel: it finds the module its portal names
// (a sibling container or hosted plug-in), lets that module fill it (a
// panel view, normally in a scrolling window and a program selector) and
// keeps the content 4 pixels inside its own rect. Each opening looks the
// module up again; a deleted module leaves the portal empty at once. A
// module that already shows above the portal (its own container, or a chain
// of portals leading back to it) is refused, so the portal stays empty
// instead of filling itself without end. The content exists only while
// the portal is open. UI thread only.

#include "panel/CPaintObject.h"

class CPortal;
class CUG;

class CPortalWnd : public CPaintObject {
public:
    static constexpr int inset = 4;

    explicit CPortalWnd(CPortal* portal);
    ~CPortalWnd() override;

    // 16 from the source drops it; 48 (the portal changed) forgets it and
    // keeps the content until the next opening.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // The source's skin when it is a container.
    SkinInfo* GetSkin() override;
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_single(content_); }
    CDocOb* GetDocOb() override;
    void AddChild(CVisualOb* child, bool at_front) override;
    // Deletes the content.
    void Close() override;
    void Open() override;
    // Stored in the portal, then the content is laid out again.
    void SetRect(const CRect& r) override;

    // The content takes the client rect less 4 pixels on every side.
    void Layout();
    // Stops listening to the source and deletes the content.
    void DropSource();

    CPortal* GetPortal() const { return portal_; }
    CUG* GetSource() const { return source_; }
    CVisualOb* GetContent() const { return content_; }

private:
    bool shows_above(CUG* source);
    void forget_source();

    CVisualOb* content_ = nullptr;
    CPortal* portal_;
    CUG* source_ = nullptr;
};
