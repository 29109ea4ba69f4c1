#pragma once
// The layer on an X display, as the rest of the system sees it: no X
// header leaks out of here. On the thread the layer serves only.

#include "framework/CString.h"
#include "framework/gui/backend.h"

#include <memory>

namespace qv::gui {

struct x11_options {
    bool shared_memory = true; // MIT-SHM when the server offers it
    // How long an editor waits, at the host's idle calls, for a host window
    // the server does not know yet; and how long the open itself waits.
    int host_window_wait_ms = 3000;
    int open_wait_ms = 20;
};

// A backend on the environment's DISPLAY; null with the reason in error
// (no libX11, no DISPLAY, a display that does not open).
std::unique_ptr<backend> open_x11_backend(const x11_options& options, CString* error);

// Of the running layer's X backend; 0, false or nothing when it runs on
// another backend.
unsigned long x11_window_of(HWND root); // the X window id of a root
bool x11_uses_shared_memory();          // some picture went through MIT-SHM
int x11_reads_off_thread();             // event reads tried off the pumping thread (they read nothing)
// Waits until the server handled all we sent, dropping what it queued for
// windows that are gone.
void x11_sync();

} // namespace qv::gui
