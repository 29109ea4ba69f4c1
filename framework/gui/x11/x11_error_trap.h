#pragma once
// Catches the X errors of our own connection while it is alive: Xlib's
// default handler ends the process, so every call on our connection runs
// inside a trap. The handler is the process's one, shared with the host:
// ours is installed only for the trap's life, passes errors of other
// connections on to the handler it replaced, and puts that one back.
// On the thread the layer serves only; traps nest.

#include "framework/gui/x11/x11_library.h"

namespace qv::gui {

class x11_error_trap {
public:
    x11_error_trap(const x11_api& x, Display* d);
    ~x11_error_trap();
    x11_error_trap(const x11_error_trap&) = delete;
    x11_error_trap& operator=(const x11_error_trap&) = delete;

    // Waits for the server to handle every request so far; true when none
    // of them failed since the trap was set (or since the last check).
    bool sync_ok();
    // The error code of the first failure, 0 when none.
    int first_error() const;

private:
    const x11_api& x_;
    Display* d_;
    int errors_before_;
};

} // namespace qv::gui
