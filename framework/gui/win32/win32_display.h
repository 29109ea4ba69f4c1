#pragma once
// The layer on Windows, as the rest of the system sees it: no header of
// the system leaks out of here. Its root windows are real windows of the
// system: an editor's top window is a child of the host's window, popups
// are owned windows at screen coordinates, nested editors get real child
// windows; the layer's own child windows stay inside their root's pixels.
// UI thread only, but win32_handles.h.

#include "framework/CString.h"
#include "framework/gui/backend.h"
#include "framework/gui/win32/win32_handles.h"

#include <memory>

namespace qv::gui {

// A backend on the system's windows; null with the reason in error.
std::unique_ptr<backend> open_win32_backend(CString* error);

// The system's window of a root of the running layer's Windows backend; 0
// for none, or on another backend.
uintptr_t win32_window_of(HWND root);

} // namespace qv::gui
