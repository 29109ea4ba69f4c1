#pragma once
// What a plug-in editor needs of a display to embed in the host's window.
// The first editor that opens starts the layer on the X display (unless a
// display runs already, as in tests and tools); it stays while any editor
// of the process is open and stops with the last, closing the connection.
// Nothing of it runs before an editor opens, so hosts without a display
// keep working. UI thread only: the host's thread of editor and idle calls.

#include "framework/gui/gui_types.h"
#include "framework/gui/x11/x11_display.h"

namespace qv::gui {

class editor_session {
public:
    editor_session() = default;
    ~editor_session() { close(); }
    editor_session(const editor_session&) = delete;
    editor_session& operator=(const editor_session&) = delete;

    // False, with one line to the message sink, when no display opens or
    // the host's window is 0 or names no window; a later open may succeed.
    bool open(native_window host_window);
    // After the editor destroyed its windows: waits for the display, so no
    // event of theirs is dispatched later; the last session stops the layer
    // it started.
    void close();
    bool is_open() const { return open_; }

    // Options of the X display the next start uses (tests).
    static void set_options(const x11_options& options);

private:
    bool open_ = false;
};

} // namespace qv::gui
