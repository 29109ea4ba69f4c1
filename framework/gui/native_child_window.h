#pragma once
// A real window of the display inside a layer window, for code of another
// toolkit that draws into a window of its own (a nested plug-in's editor).
// It sits over the layer's pixels at a rectangle of its owner's client
// area; the owner moves it when it moves. The headless display answers
// with a made-up handle. UI thread only.

#include "framework/gui/gui_types.h"

class CWnd;

namespace qv::gui {

class native_child_window {
public:
    native_child_window() = default;
    ~native_child_window() { destroy(); }
    native_child_window(const native_child_window&) = delete;
    native_child_window& operator=(const native_child_window&) = delete;

    // Hidden until shown; false when the owner has no window or the display
    // refuses.
    bool create(CWnd* owner, const CRect& client_rect);
    void move(const CRect& client_rect);
    void show(bool on);
    void destroy();

    // What the other toolkit is given as its parent; 0 while none.
    native_window handle() const { return handle_; }

private:
    bool place(CRect& in_root) const;

    HWND owner_ = 0;
    CRect rect_;
    bool visible_ = false;
    native_window handle_ = 0;
};

} // namespace qv::gui
