// The editor window on X: a simple window of one colour on a connection of
// its own.
#include "editor_window.h"

#include <dlfcn.h>

namespace {

// Opens and closes a plain X window inside a given parent, calling libX11 through pointers looked
// up at run time. The first open makes x() load the library and fill one shared table; later calls
// reuse it. Each editor_window holds its own display connection, and system_ being set is what
// marks it as open to close().
struct x_calls {
    void* library = nullptr;
    void* (*open_display)(const char*) = nullptr;
    int (*close_display)(void*) = nullptr;
    unsigned long (*create)(void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                            unsigned long) = nullptr;
    int (*map)(void*, unsigned long) = nullptr;
    int (*destroy)(void*, unsigned long) = nullptr;
    int (*sync)(void*, int) = nullptr;
};

const x_calls* x() {
    static x_calls c;
    // open_display doubles as the mark of a complete table. A failed lookup clears it, so the next
    // call tries again with the library already loaded.
    if (c.open_display) return &c;
    if (!c.library) c.library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!c.library) return nullptr;
    c.open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(c.library, "XOpenDisplay"));
    c.close_display = reinterpret_cast<int (*)(void*)>(dlsym(c.library, "XCloseDisplay"));
    c.create = reinterpret_cast<unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned,
                                                  unsigned, unsigned long, unsigned long)>(
        dlsym(c.library, "XCreateSimpleWindow"));
    c.map = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(c.library, "XMapWindow"));
    c.destroy = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(c.library, "XDestroyWindow"));
    c.sync = reinterpret_cast<int (*)(void*, int)>(dlsym(c.library, "XSync"));
    if (c.open_display && c.close_display && c.create && c.map && c.destroy && c.sync) return &c;
    c.open_display = nullptr;
    return nullptr;
}

} // namespace

bool editor_window::open(uintptr_t parent, int width, int height, unsigned long rgb) {
    // Reopening drops the earlier window and connection first.
    close();
    const x_calls* calls = x();
    if (!calls) return false;
    system_ = calls->open_display(nullptr);
    if (!system_) return false;
    // A width of 0 or -5 becomes 20, as X refuses a zero size.
    window_ = calls->create(system_, parent, 0, 0, unsigned(width > 0 ? width : 20),
                            unsigned(height > 0 ? height : 20), 0, 0, rgb);
    calls->map(system_, window_);
    // Waits until the server has handled the requests, which Xlib otherwise buffers.
    calls->sync(system_, 0);
    return true;
}

void editor_window::close() {
    if (!system_) return;
    const x_calls* calls = x();
    calls->destroy(system_, window_);
    calls->sync(system_, 0);
    calls->close_display(system_);
    system_ = nullptr;
    window_ = 0;
}
