#pragma once
// What a plug-in editor needs of the system's windows to embed in the
// host's window. The first editor that opens starts the layer on the
// system's windows (unless a display runs already, as in tests and tools);
// it stays while any editor of the process is open and stops with the
// last, which destroys its windows, frees the text engine's GDI objects
// and unregisters the window class. Nothing of it runs before an editor
// opens.
//
// Threads: the layer serves the thread that started it, whose message
// loop serves its windows; a session opens and closes there, one call at a
// time (the caller serialises).

#include "framework/gui/gui_types.h"

namespace qv::gui {

class editor_session {
public:
    // The plug-ins' editors open on the system's windows.
    static constexpr bool available = true;

    editor_session() = default;
    ~editor_session() { close(); }
    editor_session(const editor_session&) = delete;
    editor_session& operator=(const editor_session&) = delete;

    // True when the host's window is a window the layer can embed in.
    // False, with one line to the message sink, for a window of 0, a handle
    // that names no window, a layer that does not start or one that runs
    // for another thread; a later open may succeed.
    bool open(native_window host_window);
    // A host's window is known at once here: nothing to wait for.
    bool attach() { return open_; }
    // After the editor destroyed its windows; the last session stops the
    // layer it started.
    void close();
    bool is_open() const { return open_; }
    bool waiting() const { return false; }
    // An open refused for want of a window, said as open says it.
    static void refuse_no_window();

private:
    bool open_ = false;
};

} // namespace qv::gui
