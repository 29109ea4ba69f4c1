/*
 * Counts X errors in one static record that nested traps share. The outermost constructor clears
 * the counts and installs the handler, and the outermost destructor puts the old one back. Each
 * trap remembers the count it last saw, so comparing it again after a round trip shows whether
 * requests failed in between.
 */
#include "framework/gui/x11/x11_error_trap.h"

namespace qv::gui {

namespace {

struct trap_state {
    int depth = 0;
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
    int errors = 0;
    int first_code = 0;
};

trap_state& state() {
    static trap_state s;
    return s;
}

int on_error(Display* d, XErrorEvent* e) {
    trap_state& s = state();
    if (d == s.display) {
        // Keeps the code of the first error since the outermost trap began; later ones only raise
        // the count.
        if (!s.errors++) s.first_code = e->error_code;
        return 0;
    }
    return s.previous ? s.previous(d, e) : 0;
}

} // namespace

x11_error_trap::x11_error_trap(const x11_api& x, Display* d) : x_(x), d_(d) {
    trap_state& s = state();
    if (s.depth++ == 0) {
        s.display = d;
        s.errors = 0;
        s.first_code = 0;
        s.previous = x_.XSetErrorHandler(on_error);
    }
    // With 2 errors already counted, a nested trap reports failure only once the count passes 2.
    errors_before_ = s.errors;
}

x11_error_trap::~x11_error_trap() {
    trap_state& s = state();
    if (--s.depth == 0) {
        // Errors still on their way reach Xlib only when it reads our
        // connection again, which happens inside a later trap.
        x_.XSetErrorHandler(s.previous);
        s.display = nullptr;
        s.previous = nullptr;
    }
}

bool x11_error_trap::sync_ok() {
    x_.XSync(d_, False);
    trap_state& s = state();
    bool ok = s.errors == errors_before_;
    errors_before_ = s.errors;
    return ok;
}

int x11_error_trap::first_error() const { return state().first_code; }

} // namespace qv::gui
