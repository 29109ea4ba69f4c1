/*
 * Runs a private Xvfb and acts on it as a host program would. start forks the server, learns its
 * display number through a pipe and puts it in DISPLAY, which x_host then opens as a separate
 * client connection. The x_host methods make windows, fake input and read pixels on that
 * connection; the input methods sync, so the server has acted before they return. The counting
 * functions ask the server or /proc what a client or this process holds, so that two moments can
 * be compared.
 */
#include "xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace qv::gui::test {

namespace {
Display* dpy(void* p) { return static_cast<Display*>(p); }
} // namespace

bool xvfb_server::start(bool glx) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives the test
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // The descriptor stays open across exec, and -displayfd makes Xvfb choose a free display
        // and write its number there.
        std::string fd = std::to_string(fds[1]);
        if (glx)
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
        else
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-extension", "GLX", "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec failed. _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    // Kept before the read, so the destructor also stops and reaps a server that never reported.
    pid_ = pid;
    // Without this the read below would never see the end of the pipe when the child dies without
    // writing.
    close(fds[1]);
    std::string number;
    char c;
    // The server writes its display number once it listens.
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    had_display_ = old != nullptr;
    if (old) old_display_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

xvfb_server::~xvfb_server() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
    else unsetenv("DISPLAY");
}

x_host::x_host() { display_ = XOpenDisplay(nullptr); }

x_host::~x_host() {
    if (display_) XCloseDisplay(dpy(display_));
}

unsigned long x_host::make_window(int x, int y, int w, int h, uint32_t rgb, bool sent) {
    Display* d = dpy(display_);
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), 0, 0, rgb);
    XMapRaised(d, win);
    // The id exists already; without the sync the create and map requests may still sit in Xlib's
    // buffer.
    if (sent) XSync(d, False);
    return win;
}

void x_host::destroy_window(unsigned long w) {
    XDestroyWindow(dpy(display_), w);
    XSync(dpy(display_), False);
}

namespace {
x_picture take(Display* d, Window w, int x, int y, int width, int height) {
    x_picture p;
    XSync(d, False);
    XImage* img = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img) return p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height));
    // The mask keeps the 24 colour bits, giving 0x00RRGGBB whatever the top byte holds.
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx) p.pixels[size_t(yy) * size_t(width) + size_t(xx)] = uint32_t(XGetPixel(img, xx, yy)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}
} // namespace

x_picture x_host::read(unsigned long window, int x, int y, int w, int h) { return take(dpy(display_), window, x, y, w, h); }

x_picture x_host::read_screen(int x, int y, int w, int h) {
    return take(dpy(display_), DefaultRootWindow(dpy(display_)), x, y, w, h);
}

int x_host::children_of(unsigned long window) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy(display_), window, &root, &parent, &kids, &n)) return -1;
    if (kids) XFree(kids);
    return int(n);
}

namespace {
int ignore_errors(Display*, XErrorEvent*) { return 0; }
} // namespace

bool x_host::window_exists(unsigned long window) {
    // Xlib's default handler ends the process on a bad window. The query waits for its reply, so
    // the error arrives while this handler is still set.
    XErrorHandler old = XSetErrorHandler(ignore_errors);
    XWindowAttributes a;
    bool ok = XGetWindowAttributes(dpy(display_), window, &a) != 0;
    XSetErrorHandler(old);
    return ok;
}

void x_host::move(int x, int y) {
    XTestFakeMotionEvent(dpy(display_), 0, x, y, 0);
    sync();
}

void x_host::button(int b, bool down) {
    XTestFakeButtonEvent(dpy(display_), unsigned(b), down, 0);
    sync();
}

void x_host::click(int x, int y, int b) {
    move(x, y);
    button(b, true);
    button(b, false);
}

void x_host::key(unsigned long keysym, bool shift) {
    Display* d = dpy(display_);
    KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(d, keysym);
    // The keysym picks only the key, so XK_b types a capital only with shift held around it.
    if (shift) XTestFakeKeyEvent(d, shift_code, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shift) XTestFakeKeyEvent(d, shift_code, False, 0);
    sync();
}

void x_host::focus(unsigned long window) {
    XSetInputFocus(dpy(display_), window, RevertToParent, CurrentTime);
    sync();
}

void x_host::hold_key(unsigned long keysym, int ms) {
    Display* d = dpy(display_);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 40, 20); // repeats soon and often
    KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, 0);
    // Sent now, or press and release would leave together after the sleep.
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    XTestFakeKeyEvent(d, code, False, 0);
    sync();
}

// XSync also waits until the server has handled the requests; XFlush only sends them.
void x_host::sync() { XSync(dpy(display_), False); }
void x_host::flush() { XFlush(dpy(display_)); }

namespace {
// The resource counts of the client owning a window, by type name.
long count_resources(Display* d, unsigned long w, const char* only) {
    int event_base = 0, error_base = 0;
    if (!XResQueryExtension(d, &event_base, &error_base)) return -1;
    int n = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(d, &n, &clients)) return -1;
    XID base = 0;
    // An id is its client's base plus bits within the mask: with mask 0x1fffff, window 0x400007
    // gives base 0x400000.
    for (int i = 0; i < n; ++i)
        if ((w & ~clients[i].resource_mask) == clients[i].resource_base) base = clients[i].resource_base;
    XFree(clients);
    if (!base) return -1;
    int types = 0;
    XResType* list = nullptr;
    if (!XResQueryClientResources(d, base, &types, &list)) return -1;
    long total = 0;
    for (int i = 0; i < types; ++i) {
        // Types come as atoms and are compared by name; a null only adds up every type.
        char* name = XGetAtomName(d, list[i].resource_type);
        if (!only || (name && std::strcmp(name, only) == 0)) total += list[i].count;
        if (name) XFree(name);
    }
    XFree(list);
    return total;
}
} // namespace

long x_host::client_resources(unsigned long w) { return count_resources(dpy(display_), w, nullptr); }
long x_host::client_pixmaps(unsigned long w) { return count_resources(dpy(display_), w, "PIXMAP"); }

int open_descriptors() {
    // The count includes the two dot entries and the descriptor of the listing itself. That
    // surplus is the same each time, so it cancels when two counts are compared.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

int shared_memory_segments() {
    // Those this process made: key shmid perms size cpid ...
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line); // the heading
    int n = 0;
    long key, id, perms, size, cpid;
    // Five numbers are read and the rest of the line is dropped. The creator's id leaves out
    // segments made by other processes, such as the X server.
    while (in >> key >> id >> perms >> size >> cpid) {
        if (cpid == long(getpid())) ++n;
        std::getline(in, line);
    }
    return n;
}

} // namespace qv::gui::test
