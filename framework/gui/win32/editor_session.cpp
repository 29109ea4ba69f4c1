/*
 * Counts the open editors of the process and ties the life of the window layer to that count. open
 * starts the layer if none runs, checks the host's window and then counts the session; close
 * uncounts it, and the last one stops a layer that a session started. Refusals end in a message
 * box and leave the session closed.
 */
#include "framework/gui/win32/editor_session.h"

#include "framework/gui/win32/win32_display.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "framework/os.h"

#include <cstdio>

namespace qv::gui {

namespace {

struct win32_session_state {
    int sessions = 0;
    bool layer_is_ours = false; // started by a session, so stopped by the last
};

win32_session_state& win32_sessions() {
    static win32_session_state s;
    return s;
}

void refuse_open(const CString& why) {
    message_box("The editor cannot open: " + why + ".", "Corvalune", MB_OK | MB_ICONERROR);
}

// Does nothing while a session is open or when the layer was started elsewhere. The text engine's
// objects go after stop(), once no window is left to draw with them.
void stop_when_unused() {
    win32_session_state& s = win32_sessions();
    if (s.sessions > 0 || !s.layer_is_ours) return;
    s.layer_is_ours = false;
    stop();
    win32_release_text();
}

} // namespace

void editor_session::refuse_no_window() {
    refuse_open("the host gave no window");
}

bool editor_session::open(native_window host_window) {
    if (open_) return true;
    win32_session_state& s = win32_sessions();
    if (!host_window) {
        refuse_no_window();
        return false;
    }
    if (!started()) {
        CString why;
        std::unique_ptr<backend> b = open_win32_backend(&why);
        if (!b) {
            refuse_open(why);
            return false;
        }
        start(std::move(b));
        s.layer_is_ours = true;
    } else if (layer_thread() != current_thread_id()) {
        // Its pump would never run for this editor.
        refuse_open("the panels of this process are shown by another thread");
        return false;
    }
    CPoint origin;
    // Used as the test of the handle; the origin itself is not needed.
    if (!current_backend()->native_parent_origin(host_window, origin)) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(host_window));
        refuse_open(CString("the host's window ") + id + " is not a window");
        // Undoes a start made just above for this open; with another editor open the count keeps
        // the layer running.
        stop_when_unused();
        return false;
    }
    open_ = true;
    ++s.sessions;
    return true;
}

void editor_session::close() {
    // Makes a second close harmless, such as the destructor's after an explicit one, so the count
    // drops once per open.
    if (!open_) return;
    open_ = false;
    --win32_sessions().sessions;
    stop_when_unused();
}

} // namespace qv::gui
