#pragma once
// What a plug-in editor needs of a display to embed in the host's window.
// The first editor that opens starts the layer on the X display (unless a
// display runs already, as in tests and tools); it stays while any editor
// of the process is open and stops with the last, closing the connection.
// Nothing of it runs before an editor opens, so hosts without a display
// keep working.
//
// A host may make its window on an X connection of its own and hand it over
// before that connection has sent it to the server: the session then waits
// for it (a short while in open, then at every attach call, up to the
// options' limit) instead of refusing it.
//
// Threads: the layer serves the thread that started it; a session opens,
// attaches and closes there, one call at a time (the caller serialises).

#include "framework/gui/gui_types.h"
#include "framework/gui/x11/x11_display.h"

#include <cstdint>

namespace qv::gui {

class editor_session {
public:
    // The plug-ins' editors open on this display.
    static constexpr bool available = true;

    editor_session() = default;
    ~editor_session() { close(); }
    editor_session(const editor_session&) = delete;
    editor_session& operator=(const editor_session&) = delete;

    // True when the editor may go on: the host's window is known
    // (is_open), or the display may still learn of it (waiting). False,
    // with one line to the message sink, when no display opens, the host's
    // window is 0 or names no window of a display that would know it, or
    // the layer runs for another thread; a later open may succeed.
    bool open(native_window host_window);
    // While waiting: true once the host's window is known (the session is
    // open from then on). When the wait's limit has passed, one line, the
    // session closes and the answer is false.
    bool attach();
    // After the editor destroyed its windows: waits for the display, so no
    // event of theirs is dispatched later; the last session stops the layer
    // it started.
    void close();
    bool is_open() const { return open_; }
    bool waiting() const { return waiting_; }
    // An open refused for want of a window: said nothing of here, as the
    // editor has always refused it quietly on X.
    static void refuse_no_window() {}

    // Options of the X display the next start uses (tests).
    static void set_options(const x11_options& options);

private:
    bool known() const;
    void settle(bool waiting);

    bool open_ = false;
    bool waiting_ = false;
    native_window host_ = 0;
    uint32_t wait_start_ = 0;
};

} // namespace qv::gui
