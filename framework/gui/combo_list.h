#pragma once
// The dropped list of a combo box: a popup window of the display under (or
// above) the box, holding the pointer and the keys while open. It scrolls
// when the items outnumber its rows and deletes itself when it closes.
// Internal to CComboBox. UI thread only.

#include "framework/gui/CComboBox.h"

namespace qv::gui {

class combo_list : public CWnd {
public:
    static combo_list* open(CComboBox* box);
    // Closes, telling the box what was chosen; the window is gone after.
    void close(bool chosen);
    int hot() const { return hot_; }
    int top() const { return top_; }
    int rows() const { return rows_; }

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint screen) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnCancelMode() override { close(false); }
    void OnContextMenu(CWnd*, CPoint) override {}
    void PostNcDestroy() override { delete this; }

private:
    explicit combo_list(CComboBox* box) : box_(box) {}
    int item_at(CPoint p) const;
    void set_hot(int i);
    void scroll_to(int top);
    int count() const { return box_->GetCount(); }

    CComboBox* box_;
    HWND box_window_ = 0;
    int hot_ = -1, top_ = 0, rows_ = 1, item_height_ = 1;
    bool closing_ = false;
};

} // namespace qv::gui
