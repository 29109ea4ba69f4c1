/*
 * Starts the layer when the first editor opens and stops it when the last one leaves. open settles
 * a session as open or waiting by asking the current backend whether it can place the host's
 * window; a waiting session is then moved on by repeated attach calls until it opens or gives up.
 * The count of sessions and the note of who started the layer are shared by the whole process
 * without a lock.
 */
#include "framework/gui/x11/editor_session.h"

#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "framework/os.h"

#include <cstdio>

namespace qv::gui {

namespace {

struct shared_state {
    int sessions = 0;           // open or waiting
    bool layer_is_ours = false; // started by a session, so stopped by the last
    x11_options options;
};

shared_state& shared() {
    static shared_state s;
    return s;
}

void refuse(const CString& why) { message_box("The editor cannot open: " + why + ".", "Corvalune", MB_OK | MB_ICONERROR); }

CString not_a_window(native_window w) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w));
    return CString("the host's window ") + id + " is not a window";
}

// A layer that was already running when the sessions came is left alone.
void stop_if_unused() {
    shared_state& s = shared();
    if (s.sessions == 0 && s.layer_is_ours) {
        s.layer_is_ours = false;
        stop();
    }
}

} // namespace

void editor_session::set_options(const x11_options& options) { shared().options = options; }

bool editor_session::known() const {
    CPoint origin;
    return current_backend()->native_parent_origin(host_, origin);
}

// A waiting session counts as well, so the layer stays up for it; attach or close takes the count
// back once.
void editor_session::settle(bool waiting) {
    waiting_ = waiting;
    open_ = !waiting;
    ++shared().sessions;
}

bool editor_session::open(native_window host_window) {
    if (open_ || waiting_) return true;
    shared_state& s = shared();
    if (!host_window) {
        refuse("the host gave no window");
        return false;
    }
    if (!started()) {
        CString why;
        std::unique_ptr<backend> x = open_x11_backend(s.options, &why);
        if (!x) {
            refuse(why);
            return false;
        }
        start(std::move(x));
        s.layer_is_ours = true;
    } else if (layer_thread() != current_thread_id()) {
        // Its pump would never run for this editor.
        refuse("the panels of this process are shown by another thread");
        return false;
    }
    host_ = host_window;
    if (known()) {
        settle(false);
        return true;
    }
    if (!current_backend()->parents_arrive_late()) {
        refuse(not_a_window(host_window));
        stop_if_unused();
        return false;
    }
    // A host that flushes its connection from another thread gets its
    // window to the server within moments; one that flushes only after this
    // call returns gets it at its next idle call.
    const uint32_t start_ms = tick_count_ms();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    while (tick_count_ms() - start_ms < uint32_t(s.options.open_wait_ms)) {
        sleep_ms(2);
        if (known()) {
            settle(false);
            return true;
        }
    }
    settle(true);
    // The time already spent in the loop above counts towards the limit that attach checks.
    wait_start_ = start_ms;
    return true;
}

bool editor_session::attach() {
    if (open_) return true;
    if (!waiting_) return false;
    if (known()) {
        waiting_ = false;
        open_ = true;
        return true;
    }
    if (tick_count_ms() - wait_start_ < uint32_t(shared().options.host_window_wait_ms)) return false;
    refuse(not_a_window(host_));
    waiting_ = false;
    // Must come before stop_if_unused, which acts only at a count of 0.
    --shared().sessions;
    stop_if_unused();
    return false;
}

void editor_session::close() {
    if (!open_ && !waiting_) return;
    // Done while the connection still exists, as the last session may close it below.
    if (open_) x11_sync();
    open_ = waiting_ = false;
    --shared().sessions;
    stop_if_unused();
}

} // namespace qv::gui
