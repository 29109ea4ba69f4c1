#pragma once
// What the window system tells the layer's tool tip (CToolTipCtrl.cpp).
// UI thread only.

#include "framework/gui/CWnd.h"

#include <memory>

namespace qv::gui {

std::unique_ptr<CWnd> make_tool_tip();
// A mouse or key message: window is the nearest window with tool tips
// enabled under it (0: none), client the pointer in its client coordinates.
void tool_tip_relay(CWnd* tip, HWND window, UINT message, CPoint client, CPoint screen);
// A window is being destroyed: a tip of one of its tools goes.
void tool_tip_window_gone(CWnd* tip, HWND window);

} // namespace qv::gui
