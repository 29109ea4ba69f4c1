#pragma once
// A child window with scroll bars around one panel view. A container that
// fills a sub-panel puts its view inside one, scrolled to the position the
// container stored; every new position goes back to the view as notice 13,
// which stores it in the container so that it is saved with the patch.
// The mode (0 automatic, 1 none, 2 enabled) is taken from the nearest
// sub-panel each time the preferred size is asked. A bar not in use is
// hidden and its area goes to the content. The space bar starts or stops
// the engine through the application. UI thread only.

#include "panel/CVisualWnd.h"

class ScrollDecorator : public CVisualWnd {
public:
    enum : int { mode_auto = 0, mode_none = 1, mode_enabled = 2 };
    static constexpr UINT control_id = 1;
    static constexpr int line_step = 10;

    // What one bar was given: a range from 0 to max and a page.
    struct bar_geometry {
        int max = 0;
        int page = 0;
        bool in_use = false;
        // The largest position: the range maximum less the page plus 1.
        int limit() const;
    };

    ScrollDecorator();
    ~ScrollDecorator() override;

    CPoint GetScrollOffset() override { return position_; }
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_single(content_); }
    // The content slot holds one view: a new one replaces it.
    void AddChild(CVisualOb* child, bool at_front) override;
    // Makes the window inside the nearest window ancestor's.
    void Open() override;
    // The content takes its preferred size; the bars follow the new rect.
    void SetRect(const CRect& r) override;
    // A bar's width by a bar's height: the decorator takes whatever area
    // its parent gives it. Refreshes the mode from the nearest sub-panel.
    CSize GetPreferredSize() override;

    void ScrollTo(int x, int y);
    void UpdateScrollBars();
    // A bar's message (SB_HORZ or SB_VERT, SB_ code, thumb position) and
    // the wheel's delta (120 a notch); both act on the position only
    // through ScrollTo.
    void ScrollByBar(int bar, UINT code, int thumb);
    void ScrollByWheel(int delta);

    void SetScrollBarMode(int mode) { mode_ = mode; }
    int GetScrollBarMode() const { return mode_; }
    CVisualOb* GetContent() const { return content_; }
    CPoint GetScrollPosition() const { return position_; }
    // The own area at (0, 0) less the bars in use.
    const CRect& GetVisibleArea() const { return visible_; }
    const bar_geometry& GetBar(int bar) const { return bar == SB_VERT ? vertical_ : horizontal_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;
    void OnPaint() override;
    void OnContextMenu(CWnd* wnd, CPoint screen) override;
    void OnKillFocus(CWnd* next) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint screen) override;

private:
    void on_char(unsigned key, unsigned repeat, unsigned flags);
    void apply_bar(int bar, const bar_geometry& g);

    CVisualOb* content_ = nullptr;
    int mode_ = mode_enabled;
    CRect visible_;
    CPoint position_;
    bar_geometry horizontal_, vertical_;
};
