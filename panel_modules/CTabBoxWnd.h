#pragma once
// The panel window of a "Paged Group" (CTabBox): a view of the box's
// container that shows the members of the current page, each at its place
// relative to the box. Opening takes the visuals of its members (and of
// the members of boxes among them) off the views around it, so members of
// other pages show nowhere. Controls dropped
// onto it join the current page; dragged out, they go back to the view
// around it. A tab box cannot be dropped into another.
//
// UI thread only.

#include "framework/CString.h"
#include "panel/CMyView_base.h"

class CTabBox;

class CTabBoxWnd : public CMyView_base {
public:
    static constexpr uint32_t window_flags = 0x720;
    static constexpr const char* nested_refusal = "A Paged Group cannot be placed inside another Paged Group.";

    explicit CTabBoxWnd(CTabBox* box);
    ~CTabBoxWnd() override;

    // Children added to the container are not its business (17); a page
    // change (52) shows the page.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void Open() override;
    void Close() override;
    // The source's selected visuals lying wholly inside this window join
    // the current page, keeping their places on the screen.
    void AcceptDrop(CVisualOb* source) override;
    // A point outside the window takes its selected visuals back out.
    void DropAt(CPoint p) override;

    // Only while open: the members of that page (-1: every page).
    void ShowPage(int page);
    CTabBox* GetBox() const { return box_; }

private:
    void take_members_off_views_around();
    CMyView_base* view_around();

    CTabBox* box_;          // not owned; none once it went
    Notifier* box_notifier_; // the box as it notifies
};
