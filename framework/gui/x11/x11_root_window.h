#pragma once
// What the X backend keeps of one root window. Internal to the backend.

#include "framework/gui/x11/x11_backend.h"

namespace qv::gui {

struct x11_backend::root_window {
    HWND id = 0;
    Window xid = 0;
    native_window parent = 0; // the host's window, or 0: a popup on the screen
    CPoint in_parent;         // the top-left corner, in the parent (popups: on the screen)
    CSize size;
    bool visible = false;
    XIC ic = nullptr;
    std::shared_ptr<const surface> shown; // what was last presented, for exposures
    std::unique_ptr<x11_image> image;
    std::vector<Window> children; // native children
};

} // namespace qv::gui
