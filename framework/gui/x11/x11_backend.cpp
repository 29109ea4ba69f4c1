/*
 * Shows the layer's roots as X windows and copies their pixels to the server. open checks the
 * display and hands the connection to the object, whose destructor closes it. root_created records
 * each X window in roots_, where later calls find it by the layer's handle. parents_ caches the
 * screen origins of host windows, which turn the layer's screen rectangles into positions inside
 * the host. Requests about windows that others may destroy run mostly inside an x11_error_trap,
 * and changes are flushed so they do not sit in the output buffer.
 */
#include "framework/gui/x11/x11_backend.h"

#include "framework/gui/window_constants.h"
#include "framework/gui/window_manager.h"
#include "framework/gui/x11/x11_error_trap.h"
#include "framework/gui/x11/x11_root_window.h"
#include "framework/os.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdlib>

namespace qv::gui {

namespace {

// Selected on the roots only. Windows from native_child_created select nothing, so pointer and key
// events that no client selects there travel up to the root.
constexpr long window_events = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                               KeyPressMask | KeyReleaseMask;

// The direct flag holds only when a pixel is a 32-bit word, low byte first, with red in bits 16 to
// 23: 0x00FF8000 is then stored as the bytes 00 80 FF 00.
x11_format format_of(const x11_api& x, Display* d) {
    x11_format f;
    int screen = DefaultScreen(d);
    f.visual = DefaultVisual(d, screen);
    f.depth = DefaultDepth(d, screen);
    f.red = f.visual->red_mask;
    f.green = f.visual->green_mask;
    f.blue = f.visual->blue_mask;
    int bpp = 0;
    int n = 0;
    // The pixmap format of our depth says how many bits a pixel takes.
    if (XPixmapFormatValues* pf = x.XListPixmapFormats(d, &n)) {
        // Depth alone does not settle the storage size, since a depth of 24 may take 24 or 32
        // bits. If nothing matches, bpp stays 0 and direct is false.
        for (int i = 0; i < n; ++i)
            if (pf[i].depth == f.depth) bpp = pf[i].bits_per_pixel;
        x.XFree(pf);
    }
    f.direct = (f.depth == 24 || f.depth == 32) && bpp == 32 && f.red == 0xFF0000 && f.green == 0xFF00 &&
               f.blue == 0xFF && ImageByteOrder(d) == LSBFirst;
    return f;
}

} // namespace

// Null means failure, with the reason in error when the caller passed one. Each failure after the
// connection opened must close it again, as no object owns it yet.
std::unique_ptr<x11_backend> x11_backend::open(const x11_options& options, CString* error) {
    CString why;
    const x11_api* x = load_x11(&why);
    if (!x) {
        if (error) *error = why;
        return nullptr;
    }
    // Read here instead of leaving it to XOpenDisplay, so that an unset or empty name gets a
    // message of its own.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        if (error) *error = "no X display (DISPLAY is not set)";
        return nullptr;
    }
    Display* d = x->XOpenDisplay(name);
    if (!d) {
        if (error) *error = CString("the X display ") + name + " does not open";
        return nullptr;
    }
    x11_format f = format_of(*x, d);
    // Only TrueColor has fixed channel masks, from which a pixel value can be made without
    // allocating colours in a colormap.
    if (!f.visual || f.visual->c_class != TrueColor) {
        x11_error_trap trap(*x, d);
        x->XCloseDisplay(d);
        if (error) *error = CString("the X display ") + name + " shows no true colour";
        return nullptr;
    }
    return std::unique_ptr<x11_backend>(new x11_backend(*x, d, options));
}

x11_backend::x11_backend(const x11_api& x, Display* d, const x11_options& options)
    : x_(x), d_(d), options_(options), thread_(current_thread_id()), format_(format_of(x, d)) {
    x11_error_trap trap(x_, d_);
    gc_ = x_.XCreateGC(d_, DefaultRootWindow(d_), 0, nullptr);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // With the option off the server is not even asked, and images are made without shared memory.
    shm_ok_ = options_.shared_memory && x_.XShmQueryVersion(d_, &major, &minor, &pixmaps);
    // The characters of keys; without an input method the key symbols give them.
    im_ = x_.XOpenIM(d_, nullptr, nullptr, nullptr);
}

x11_backend::~x11_backend() {
    x11_error_trap trap(x_, d_);
    // X objects need the open connection, and an input context must go before the input method it
    // came from, so the windows are cleared first and the display is closed last.
    for (auto& [id, r] : roots_) {
        r->image.reset();
        if (r->ic) x_.XDestroyIC(r->ic);
        x_.XDestroyWindow(d_, r->xid);
    }
    roots_.clear();
    for (auto& [idc, c] : cursors_) x_.XFreeCursor(d_, c);
    if (im_) x_.XCloseIM(im_);
    if (gc_) x_.XFreeGC(d_, gc_);
    x_.XCloseDisplay(d_);
}

uint32_t x11_backend::now_ms() { return tick_count_ms(); }

CSize x11_backend::screen_size() {
    int s = DefaultScreen(d_);
    return {DisplayWidth(d_, s), DisplayHeight(d_, s)};
}

// Null for an X window that is not one of the roots, which sync uses to recognise leftover events.
x11_backend::root_window* x11_backend::by_x(unsigned long w) {
    for (auto& [id, r] : roots_)
        if (r->xid == w) return r.get();
    return nullptr;
}

unsigned long x11_backend::x_window(HWND root) const {
    auto it = roots_.find(root);
    return it == roots_.end() ? 0 : it->second->xid;
}

// A root without a host is placed in screen coordinates already. Otherwise a host at (100, 50) and
// a position of (8, 8) give (108, 58); a host missing from the cache counts as (0, 0).
CPoint x11_backend::root_origin(const root_window& r) const {
    if (!r.parent) return r.in_parent;
    auto it = parents_.find(r.parent);
    return (it == parents_.end() ? CPoint() : it->second) + r.in_parent;
}

// Only successes are cached. A window the server does not know yet is therefore asked for again at
// each call, which a waiting editor session depends on. A cached origin stays as it is until
// refresh_parents updates it.
bool x11_backend::native_parent_origin(native_window parent, CPoint& origin) {
    auto it = parents_.find(parent);
    if (it != parents_.end()) {
        origin = it->second;
        return true;
    }
    if (!parent) return false;
    x11_error_trap trap(x_, d_);
    int x = 0, y = 0;
    Window child = 0;
    XWindowAttributes a;
    // A handle that names no window fails here, inside our trap.
    if (!x_.XGetWindowAttributes(d_, Window(parent), &a)) return false;
    // Translating the window's own (0, 0) into the screen's root window gives its place on the
    // screen.
    if (!x_.XTranslateCoordinates(d_, Window(parent), DefaultRootWindow(d_), 0, 0, &x, &y, &child)) return false;
    origin = parents_[parent] = CPoint(x, y);
    return true;
}

void x11_backend::refresh_parents() {
    for (auto it = parents_.begin(); it != parents_.end();) {
        bool used = std::any_of(roots_.begin(), roots_.end(), [&](auto& r) { return r.second->parent == it->first; });
        int x = 0, y = 0;
        Window child = 0;
        // The test for use comes first, so a host without roots here is dropped without a round
        // trip to the server.
        if (!used || !x_.XTranslateCoordinates(d_, Window(it->first), DefaultRootWindow(d_), 0, 0, &x, &y, &child)) {
            it = parents_.erase(it);
            continue;
        }
        it->second = CPoint(x, y);
        ++it;
    }
}

bool x11_backend::root_created(const root_info& info) {
    CPoint base;
    if (info.parent && !native_parent_origin(info.parent, base)) return false;
    x11_error_trap trap(x_, d_);
    auto r = std::make_unique<root_window>();
    r->id = info.window;
    r->parent = info.parent;
    // X places a window relative to its parent: screen (110, 70) in a host at (100, 50) becomes
    // (10, 20).
    r->in_parent = info.screen_rect.TopLeft() - base;
    r->size = info.screen_rect.Size();
    XSetWindowAttributes a{};
    a.background_pixmap = None; // our pixels cover it all: no flash of a background
    // Border pixel and colormap are given explicitly because X answers BadMatch when they are
    // inherited from a parent of another depth or visual, and the host's window may be one.
    a.border_pixel = 0;
    a.colormap = DefaultColormap(d_, DefaultScreen(d_));
    a.event_mask = window_events;
    // On a resize the server keeps the old pixels at the top left; by default it would discard
    // them.
    a.bit_gravity = NorthWestGravity;
    // A root outside any host is a popup to X: the window manager neither decorates nor places it.
    a.override_redirect = info.parent ? False : True;
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity | CWOverrideRedirect;
    // Roots made after a cursor change must start with the current cursor, as cursor_changed
    // reaches only those that existed then.
    if (cursor_) {
        a.cursor = cursor_for(cursor_);
        mask |= CWCursor;
    }
    Window parent = info.parent ? Window(info.parent) : DefaultRootWindow(d_);
    r->xid = x_.XCreateWindow(d_, parent, r->in_parent.x, r->in_parent.y, unsigned(r->size.cx), unsigned(r->size.cy), 0,
                              format_.depth, InputOutput, format_.visual, mask, &a);
    // XCreateWindow returns an id at once even if the server will refuse it, so the answer is
    // awaited before the root is recorded.
    if (!trap.sync_ok()) return false; // the parent went away, or the server refused
    if (im_)
        r->ic = x_.XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, r->xid,
                             XNFocusWindow, r->xid, nullptr);
    r->image = std::make_unique<x11_image>(x_, d_, format_, shm_ok_);
    roots_[info.window] = std::move(r);
    // Must follow the insertion, since root_changed looks the root up. Position and size already
    // match, so this only maps the window.
    if (info.visible) root_changed(info);
    x_.XFlush(d_);
    return true;
}

// Sends only what differs. The position is compared relative to the host, so a root that moved
// along with its host needs no request once the cached origin is up to date.
void x11_backend::root_changed(const root_info& info) {
    auto it = roots_.find(info.window);
    if (it == roots_.end()) return;
    root_window& r = *it->second;
    x11_error_trap trap(x_, d_);
    CPoint base;
    if (r.parent) native_parent_origin(r.parent, base);
    CPoint at = info.screen_rect.TopLeft() - base;
    CSize size = info.screen_rect.Size();
    if (at != r.in_parent || size != r.size) {
        r.in_parent = at;
        r.size = size;
        x_.XMoveResizeWindow(d_, r.xid, at.x, at.y, unsigned(size.cx), unsigned(size.cy));
    }
    if (info.visible != r.visible) {
        r.visible = info.visible;
        // Mapping also raises the window above its siblings.
        if (r.visible) x_.XMapRaised(d_, r.xid);
        else x_.XUnmapWindow(d_, r.xid);
    }
    x_.XFlush(d_);
}

void x11_backend::root_destroyed(HWND root) {
    auto it = roots_.find(root);
    if (it == roots_.end()) return;
    x11_error_trap trap(x_, d_);
    root_window& r = *it->second;
    // The image is released while its window still exists.
    r.image.reset();
    if (r.ic) x_.XDestroyIC(r.ic);
    x_.XDestroyWindow(d_, r.xid); // its native children go with it
    roots_.erase(it);
    x_.XFlush(d_);
}

void x11_backend::present(HWND root, const CBitmap& pixels, const region& damage) {
    auto it = roots_.find(root);
    if (it == roots_.end() || pixels.IsEmpty()) return;
    root_window& r = *it->second;
    // Kept even while the root is hidden, so that show_exposed has pixels to put up once the
    // window is mapped.
    r.shown = pixels.shared_surface();
    if (!r.visible) return;
    x11_error_trap trap(x_, d_);
    r.image->put(r.xid, gc_, *r.shown, damage);
    // Stays true once any image has used shared memory, even after that root is gone.
    shm_seen_ = shm_seen_ || r.image->shared();
    x_.XFlush(d_);
}

// Repairs an exposed area from the pixels last presented, without asking the window to paint;
// before the first present there is nothing to show.
void x11_backend::show_exposed(root_window& r, const CRect& area) {
    if (!r.shown || !r.visible) return;
    r.image->put(r.xid, gc_, *r.shown, region(area));
}

// One X cursor is made per id and kept until the destructor frees it. Ids without a case get the
// arrow.
unsigned long x11_backend::cursor_for(int idc) {
    auto it = cursors_.find(idc);
    if (it != cursors_.end()) return it->second;
    unsigned shape = XC_left_ptr;
    switch (idc) {
    case int(IDC_IBEAM): shape = XC_xterm; break;
    case int(IDC_WAIT): shape = XC_watch; break;
    case int(IDC_CROSS): shape = XC_crosshair; break;
    case int(IDC_SIZEWE): shape = XC_sb_h_double_arrow; break;
    case int(IDC_SIZENS): shape = XC_sb_v_double_arrow; break;
    case int(IDC_SIZEALL): shape = XC_fleur; break;
    case int(IDC_HAND): shape = XC_hand2; break;
    default: break;
    }
    return cursors_[idc] = x_.XCreateFontCursor(d_, shape);
}

void x11_backend::cursor_changed(int cursor) {
    if (cursor == cursor_) return;
    // Stored even when there are no roots, for root_created to apply later.
    cursor_ = cursor;
    x11_error_trap trap(x_, d_);
    Cursor c = cursor_for(cursor);
    for (auto& [id, r] : roots_) x_.XDefineCursor(d_, r->xid, c);
    x_.XFlush(d_);
}

void x11_backend::focus_requested(HWND root) {
    auto it = roots_.find(root);
    // X answers BadMatch when the focus goes to a window that is not viewable, so hidden roots are
    // left out.
    if (it == roots_.end() || !it->second->visible) return;
    x11_error_trap trap(x_, d_);
    // The host may refuse us the keyboard later; a failure here is no harm.
    x_.XSetInputFocus(d_, it->second->xid, RevertToParent, CurrentTime);
    x_.XFlush(d_);
}

void x11_backend::pointer_grab(HWND root, bool on) {
    auto it = roots_.find(root);
    x11_error_trap trap(x_, d_);
    // The True passed for owner_events keeps pointer events over our other windows reported to
    // those windows; events elsewhere go to the grabbing root.
    if (on && it != roots_.end())
        x_.XGrabPointer(d_, it->second->xid, True,
                        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    else
        x_.XUngrabPointer(d_, CurrentTime);
    x_.XFlush(d_);
}

native_window x11_backend::native_child_created(HWND root, const CRect& in_root) {
    auto it = roots_.find(root);
    if (it == roots_.end() || in_root.IsRectEmpty()) return 0;
    x11_error_trap trap(x_, d_);
    XSetWindowAttributes a{};
    a.background_pixel = 0;
    a.border_pixel = 0;
    a.colormap = DefaultColormap(d_, DefaultScreen(d_));
    Window w = x_.XCreateWindow(d_, it->second->xid, in_root.left, in_root.top, unsigned(in_root.Width()),
                                unsigned(in_root.Height()), 0, format_.depth, InputOutput, format_.visual,
                                CWBackPixel | CWBorderPixel | CWColormap, &a);
    // Waits for the server's verdict, so a refused window is neither listed nor returned. The new
    // window stays unmapped until native_child_changed shows it.
    if (!trap.sync_ok()) return 0;
    it->second->children.push_back(w);
    return native_window(w);
}

void x11_backend::native_child_changed(native_window child, const CRect& in_root, bool visible) {
    for (auto& [id, r] : roots_) {
        if (std::find(r->children.begin(), r->children.end(), Window(child)) == r->children.end()) continue;
        x11_error_trap trap(x_, d_);
        // X refuses a width or height of 0, so an empty rectangle leaves the old geometry and only
        // the visibility is applied.
        if (!in_root.IsRectEmpty())
            x_.XMoveResizeWindow(d_, Window(child), in_root.left, in_root.top, unsigned(in_root.Width()),
                                 unsigned(in_root.Height()));
        if (visible) x_.XMapRaised(d_, Window(child));
        else x_.XUnmapWindow(d_, Window(child));
        x_.XFlush(d_);
        return;
    }
}

void x11_backend::native_child_destroyed(native_window child) {
    for (auto& [id, r] : roots_) {
        auto c = std::find(r->children.begin(), r->children.end(), Window(child));
        if (c == r->children.end()) continue;
        // Off the list first, so a repeated call for the same child finds nothing and sends no
        // second destroy.
        r->children.erase(c);
        x11_error_trap trap(x_, d_);
        x_.XDestroyWindow(d_, Window(child));
        x_.XFlush(d_);
        return;
    }
}

void x11_backend::sync() {
    x11_error_trap trap(x_, d_);
    // Returns once the server has handled every request sent so far, so events from destroyed
    // windows are in the local queue by now; False keeps the queue.
    x_.XSync(d_, False);
    // What the server queued for windows gone since is dropped unread.
    struct keep {
        static Bool stale(Display*, XEvent* ev, XPointer self) {
            // Xlib forbids calls into it from such a predicate; by_x only reads roots_.
            return reinterpret_cast<x11_backend*>(self)->by_x(ev->xany.window) == nullptr;
        }
    };
    XEvent ev;
    // Each pass removes one matching event and does not block; events of living roots keep their
    // place and order.
    while (x_.XCheckIfEvent(d_, &ev, &keep::stale, reinterpret_cast<XPointer>(this))) {
    }
}

} // namespace qv::gui

namespace qv::gui {

namespace {
// Null when another kind of backend is current, so the functions below fall back to 0, false or no
// action.
x11_backend* running() { return dynamic_cast<x11_backend*>(current_backend()); }
} // namespace

std::unique_ptr<backend> open_x11_backend(const x11_options& options, CString* error) {
    return x11_backend::open(options, error);
}

unsigned long x11_window_of(HWND root) { return running() ? running()->x_window(root) : 0; }
bool x11_uses_shared_memory() { return running() && running()->uses_shared_memory(); }
int x11_reads_off_thread() { return running() ? running()->reads_off_thread() : 0; }
void x11_sync() {
    if (x11_backend* x = running()) x->sync();
}

} // namespace qv::gui
