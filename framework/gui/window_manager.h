#pragma once
// The layer's entry points: starting it with a backend, the pump, the clock
// and queries of its windows. Nothing runs until start(); hosts without a
// display never start it. UI thread only: the thread that starts the layer.

#include "framework/gui/CBitmap.h"
#include "framework/gui/backend.h"

#include <memory>
#include <vector>

namespace qv::gui {

// Installs the backend; false when the layer is already started.
bool start(std::unique_ptr<backend> b);
// Destroys every window left and drops the backend.
void stop();
bool started();
backend* current_backend();
// The thread that started the layer, which its pump serves; 0 when none runs.
uint64_t layer_thread();

// Runs what is due: posted messages and input, paints, timers; then shows
// what changed. Does nothing on any thread but the one that started the
// layer, nor inside a paint or another pump.
void pump();
// Whether pump() would run here and now.
bool can_pump();

// The layer's clock: the backend's, or the system's before a start.
uint32_t clock_ms();
CSize screen_size();

// A key the host hands its editor rather than the display: to the focus
// window when it lies in that root window, else to the root, as if typed
// (the character too, on a press), with Shift and Ctrl held as given
// while it is handled. False without the layer, for a window that is no
// root, or off the layer's thread.
bool send_host_key(HWND root, bool down, UINT vk, uint32_t character, bool shift, bool control);

// Queries.
HWND focus_window();
HWND capture_window();
HWND window_from_point(CPoint screen);
std::vector<HWND> root_windows(); // front first
// The window with its children as they show, frame included; empty for an
// unknown handle.
CBitmap snapshot(HWND window);
CRect window_screen_rect(HWND window);
// The display's window that shows a window of the layer: its root's (the
// layer's child windows are drawn inside their root). 0 for an unknown
// handle, or on a display without windows of its own (headless).
native_window display_window_of(HWND window);

} // namespace qv::gui
