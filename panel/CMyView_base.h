#pragma once
// The visuals of one container's children, kept in step with the
// container: it listens to the container for children added (17),
// re-titled (7), changed (14) and a new skin (20). The view shows no
// document object itself. UI thread only.

#include "panel/CPaintObject.h"

class CContainer;

class CMyView_base : public CPaintObject {
public:
    static constexpr int snap_grid = 8;

    explicit CMyView_base(CContainer* container);
    ~CMyView_base() override;

    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // 8 while the application snaps moved objects, else 1.
    int GetGridSize() override;
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children_); }
    // The focus climb ends here.
    void OnChildActivated(CVisualOb* child, bool activate) override;
    void OnChildButtonUp(CVisualOb*) override {}

    // None once the container is gone.
    CContainer* GetContainer() const { return container_; }

protected:
    // The open child showing the object, front first; none without one.
    CVisualOb* child_showing(intptr_t object);
    // The object's fresh visual, at the back, opened and brought into view.
    void add_visual_of(Notifier* notifier, intptr_t object);
    void reopen_children();

    visual_ob_list children_;

private:
    CContainer* container_;
};
