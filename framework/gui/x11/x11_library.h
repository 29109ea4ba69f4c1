#pragma once
// libX11 and libXext, loaded at run time on the first editor that asks for
// a display: a plug-in on a machine without them still loads and renders,
// and an editor there fails with a clear message. Once loaded they stay.

#include "framework/CString.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace qv::gui {

struct x11_api {
#define QV_X11_FN(name) decltype(&::name) name = nullptr;
    QV_X11_FN(XOpenDisplay)
    QV_X11_FN(XCloseDisplay)
    QV_X11_FN(XSetErrorHandler)
    QV_X11_FN(XSync)
    QV_X11_FN(XFlush)
    QV_X11_FN(XPending)
    QV_X11_FN(XNextEvent)
    QV_X11_FN(XPeekEvent)
    QV_X11_FN(XEventsQueued)
    QV_X11_FN(XCreateWindow)
    QV_X11_FN(XDestroyWindow)
    QV_X11_FN(XMapRaised)
    QV_X11_FN(XUnmapWindow)
    QV_X11_FN(XMoveResizeWindow)
    QV_X11_FN(XGetWindowAttributes)
    QV_X11_FN(XTranslateCoordinates)
    QV_X11_FN(XCreateGC)
    QV_X11_FN(XFreeGC)
    QV_X11_FN(XCreateImage)
    QV_X11_FN(XPutImage)
    QV_X11_FN(XSetInputFocus)
    QV_X11_FN(XGrabPointer)
    QV_X11_FN(XUngrabPointer)
    QV_X11_FN(XCreateFontCursor)
    QV_X11_FN(XFreeCursor)
    QV_X11_FN(XDefineCursor)
    QV_X11_FN(XLookupKeysym)
    QV_X11_FN(XLookupString)
    QV_X11_FN(XOpenIM)
    QV_X11_FN(XCloseIM)
    QV_X11_FN(XCreateIC)
    QV_X11_FN(XDestroyIC)
    QV_X11_FN(XFilterEvent)
    QV_X11_FN(Xutf8LookupString)
    QV_X11_FN(XFree)
    QV_X11_FN(XCheckIfEvent)
    QV_X11_FN(XListPixmapFormats)
    QV_X11_FN(XStoreName)
    QV_X11_FN(XInternAtom)
    QV_X11_FN(XSetWMProtocols)
    QV_X11_FN(XShmQueryVersion)
    QV_X11_FN(XShmCreateImage)
    QV_X11_FN(XShmAttach)
    QV_X11_FN(XShmDetach)
    QV_X11_FN(XShmPutImage)
#undef QV_X11_FN
};

// The table, or null with the reason in error (the libraries or one of
// their functions are missing). Any thread; loads once.
const x11_api* load_x11(CString* error = nullptr);

} // namespace qv::gui
