#pragma once
// The popup window of a tracked menu: lays the items out in columns that fit
// the screen, highlights the item under the pointer or the arrow keys, and
// posts the chosen id to the owner. It deletes itself when it closes.
// Internal to CMenu. UI thread only.

#include "framework/gui/CMenu.h"

namespace qv::gui {

class menu_window : public CWnd {
public:
    static bool open(std::vector<CMenu::item> items, UINT flags, CPoint at, CWnd* owner);
    static menu_window* current();
    // Screen rectangle of the first item with that id.
    bool item_rect(UINT_PTR id, CRect& screen) const;

protected:
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonDown(UINT, CPoint p) override { press(p); }
    void OnRButtonDown(UINT, CPoint p) override { press(p); }
    void OnLButtonUp(UINT, CPoint p) override { release(p, false); }
    void OnRButtonUp(UINT, CPoint p) override { release(p, true); }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnContextMenu(CWnd*, CPoint) override {}
    void OnCancelMode() override { DestroyWindow(); }
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }

private:
    menu_window(std::vector<CMenu::item> items, UINT flags, HWND owner);
    CSize layout(); // the item rectangles in client coordinates; the window's size
    int item_at(CPoint p) const; // a choosable item, or -1
    bool choosable(int i) const;
    void set_hot(int i);
    void press(CPoint p);
    void release(CPoint p, bool right);
    void step(int direction);
    void choose(int i);

    std::vector<CMenu::item> items_;
    std::vector<CRect> rects_;
    std::vector<int> text_x_; // where each item's text starts
    UINT flags_;
    HWND owner_;
    int hot_ = -1;
};

} // namespace qv::gui
