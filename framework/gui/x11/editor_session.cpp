#include "framework/gui/x11/editor_session.h"

#include "framework/gui/window_manager.h"
#include "framework/message_box.h"

#include <cstdio>

namespace qv::gui {

namespace {

struct shared_state {
    int sessions = 0;
    bool layer_is_ours = false; // started by a session, so stopped by the last
    x11_options options;
};

shared_state& shared() {
    static shared_state s;
    return s;
}

void refuse(const CString& why) { message_box("The editor cannot open: " + why + ".", "Corvalune", MB_OK | MB_ICONERROR); }

void stop_if_unused() {
    shared_state& s = shared();
    if (s.sessions == 0 && s.layer_is_ours) {
        s.layer_is_ours = false;
        stop();
    }
}

} // namespace

void editor_session::set_options(const x11_options& options) { shared().options = options; }

bool editor_session::open(native_window host_window) {
    if (open_) return true;
    shared_state& s = shared();
    if (!started()) {
        CString why;
        std::unique_ptr<backend> x = open_x11_backend(s.options, &why);
        if (!x) {
            refuse(why);
            return false;
        }
        start(std::move(x));
        s.layer_is_ours = true;
    }
    CPoint origin;
    if (!host_window || !current_backend()->native_parent_origin(host_window, origin)) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(host_window));
        refuse(host_window ? CString("the host's window ") + id + " is not a window" : CString("the host gave no window"));
        stop_if_unused();
        return false;
    }
    ++s.sessions;
    open_ = true;
    return true;
}

void editor_session::close() {
    if (!open_) return;
    open_ = false;
    x11_sync();
    --shared().sessions;
    stop_if_unused();
}

} // namespace qv::gui
