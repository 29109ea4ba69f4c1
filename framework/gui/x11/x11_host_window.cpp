/*
 * Shows a plain X window and keeps its connection, window id and closed flag in one state record.
 * open fills the record, poll drains the waiting events and sets the flag on a close, and close
 * destroys the window and resets the record. A null display therefore means not open.
 */
#include "framework/gui/x11/x11_host_window.h"

#include "framework/gui/x11/x11_library.h"

namespace qv::gui {

struct x11_host_window::state {
    const x11_api* x = nullptr;
    Display* d = nullptr;
    Window w = 0;
    Atom close_request = 0;
    bool closed = false;
};

x11_host_window::x11_host_window() : s_(std::make_unique<state>()) {}

x11_host_window::~x11_host_window() { close(); }

bool x11_host_window::open(int width, int height, const CString& title, CString* error) {
    close();
    CString why;
    const x11_api* x = load_x11(&why);
    if (!x) {
        if (error) *error = why;
        return false;
    }
    Display* d = x->XOpenDisplay(nullptr);
    if (!d) {
        if (error) *error = "no X display opens (is DISPLAY set?)";
        return false;
    }
    XSetWindowAttributes a{};
    a.background_pixel = 0x404040;
    // Brings the DestroyNotify that poll looks for.
    a.event_mask = StructureNotifyMask;
    s_->x = x;
    s_->d = d;
    s_->closed = false;
    s_->w = x->XCreateWindow(d, DefaultRootWindow(d), 40, 40, unsigned(width), unsigned(height), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    x->XStoreName(d, s_->w, title.c_str());
    s_->close_request = x->XInternAtom(d, "WM_DELETE_WINDOW", False);
    // With this protocol set, the window manager sends a ClientMessage on a close, and the window
    // itself stays until close() runs.
    x->XSetWMProtocols(d, s_->w, &s_->close_request, 1);
    x->XMapRaised(d, s_->w);
    // The server must know the window before its id is handed to another connection.
    x->XSync(d, False);
    return true;
}

unsigned long x11_host_window::id() const { return s_->d ? s_->w : 0; }

bool x11_host_window::poll() {
    if (!s_->d) return false;
    // Once closed is set, later polls read nothing more and keep returning false.
    while (!s_->closed && s_->x->XPending(s_->d) > 0) {
        XEvent e;
        s_->x->XNextEvent(s_->d, &e);
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == s_->close_request) s_->closed = true;
        if (e.type == DestroyNotify && e.xdestroywindow.window == s_->w) s_->closed = true;
    }
    return !s_->closed;
}

void x11_host_window::close() {
    if (!s_->d) return;
    s_->x->XDestroyWindow(s_->d, s_->w);
    s_->x->XCloseDisplay(s_->d);
    *s_ = state{};
}

} // namespace qv::gui
