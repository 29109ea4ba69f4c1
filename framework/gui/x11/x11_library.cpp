/*
 * Opens the two X libraries and fills a table with the address of each function it names. The
 * first call of load_x11 does the work, and its outcome, good or bad, is kept for the life of the
 * process, so a failure is not tried again. A table with a gap is not handed out: callers get a
 * complete one or null.
 */
#include "framework/gui/x11/x11_library.h"

#include "framework/native_library.h"

#include <mutex>

namespace qv::gui {

namespace {

struct loaded {
    x11_api api;
    CString error;
    bool ok = false;
};

// F is deduced from the slot, so each address is cast to the type its header declares. Only the
// first missing name is kept as the error.
template <typename F>
bool take(void* lib, const char* name, F& slot, CString& error) {
    slot = reinterpret_cast<F>(native_library::symbol(lib, name));
    if (!slot && error.IsEmpty()) error = CString("the X library has no ") + name;
    return slot != nullptr;
}

void load(loaded& l) {
    CString why;
    void* x11 = native_library::open_system("libX11.so.6", &why);
    if (!x11) {
        l.error = "the X library libX11.so.6 cannot be loaded: " + why;
        return;
    }
    void* xext = native_library::open_system("libXext.so.6", &why);
    if (!xext) {
        l.error = "the X library libXext.so.6 cannot be loaded: " + why;
        return;
    }
    x11_api& a = l.api;
    bool ok = true;
// take() stands left of && so that it runs even after an earlier failure. The looked-up name and
// the slot come from one macro argument, so they cannot drift apart.
#define QV_TAKE(lib, name) ok = take(lib, #name, a.name, l.error) && ok;
    QV_TAKE(x11, XOpenDisplay)
    QV_TAKE(x11, XCloseDisplay)
    QV_TAKE(x11, XSetErrorHandler)
    QV_TAKE(x11, XSync)
    QV_TAKE(x11, XFlush)
    QV_TAKE(x11, XPending)
    QV_TAKE(x11, XNextEvent)
    QV_TAKE(x11, XPeekEvent)
    QV_TAKE(x11, XEventsQueued)
    QV_TAKE(x11, XCreateWindow)
    QV_TAKE(x11, XDestroyWindow)
    QV_TAKE(x11, XMapRaised)
    QV_TAKE(x11, XUnmapWindow)
    QV_TAKE(x11, XMoveResizeWindow)
    QV_TAKE(x11, XGetWindowAttributes)
    QV_TAKE(x11, XTranslateCoordinates)
    QV_TAKE(x11, XCreateGC)
    QV_TAKE(x11, XFreeGC)
    QV_TAKE(x11, XCreateImage)
    QV_TAKE(x11, XPutImage)
    QV_TAKE(x11, XSetInputFocus)
    QV_TAKE(x11, XGrabPointer)
    QV_TAKE(x11, XUngrabPointer)
    QV_TAKE(x11, XCreateFontCursor)
    QV_TAKE(x11, XFreeCursor)
    QV_TAKE(x11, XDefineCursor)
    QV_TAKE(x11, XLookupKeysym)
    QV_TAKE(x11, XLookupString)
    QV_TAKE(x11, XOpenIM)
    QV_TAKE(x11, XCloseIM)
    QV_TAKE(x11, XCreateIC)
    QV_TAKE(x11, XDestroyIC)
    QV_TAKE(x11, XFilterEvent)
    QV_TAKE(x11, Xutf8LookupString)
    QV_TAKE(x11, XFree)
    QV_TAKE(x11, XCheckIfEvent)
    QV_TAKE(x11, XListPixmapFormats)
    QV_TAKE(x11, XStoreName)
    QV_TAKE(x11, XInternAtom)
    QV_TAKE(x11, XSetWMProtocols)
    QV_TAKE(xext, XShmQueryVersion)
    QV_TAKE(xext, XShmCreateImage)
    QV_TAKE(xext, XShmAttach)
    QV_TAKE(xext, XShmDetach)
    QV_TAKE(xext, XShmPutImage)
#undef QV_TAKE
    l.ok = ok;
}

} // namespace

const x11_api* load_x11(CString* error) {
    static loaded l;
    static std::once_flag once;
    // Threads that arrive during the first load wait here until it is done. Afterwards l is only
    // read, so it needs no lock.
    std::call_once(once, [] { load(l); });
    // On success the caller's error text is left untouched.
    if (!l.ok && error) *error = l.error;
    return l.ok ? &l.api : nullptr;
}

} // namespace qv::gui
