#pragma once
// A top-level window of the X display standing in for a host's editor
// window, on a connection of its own: for host tools that show an effect's
// editor (the effect embeds in it as in any host's window). The window
// manager decorates it; a close there is seen by poll. No X header leaks
// out of here. The thread that opened it only.

#include "framework/CString.h"

#include <memory>

namespace qv::gui {

class x11_host_window {
public:
    x11_host_window();
    ~x11_host_window();
    x11_host_window(const x11_host_window&) = delete;
    x11_host_window& operator=(const x11_host_window&) = delete;

    // On the environment's DISPLAY; false with the reason in error.
    bool open(int width, int height, const CString& title, CString* error);
    // The window's id, 0 when not open.
    unsigned long id() const;
    // Reads the events waiting; false once the window was closed.
    bool poll();
    void close();

private:
    struct state;
    std::unique_ptr<state> s_;
};

} // namespace qv::gui
