// The X backend's pump: events read from our connection, in order, handed
// to the layer as its input.
#include "framework/gui/window_constants.h"
#include "framework/gui/x11/x11_backend.h"
#include "framework/gui/x11/x11_error_trap.h"
#include "framework/gui/x11/x11_keys.h"
#include "framework/gui/x11/x11_root_window.h"
#include "framework/os.h"

#include <algorithm>

namespace qv::gui {

namespace {

using deliver_fn = std::function<void(const input_event&)>;

// Code points of UTF-8 text; a broken sequence ends it.
std::vector<uint32_t> code_points(const char* s, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > n) break;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

input_event key(input_event::type t, uint32_t vk) {
    input_event e;
    e.kind = t;
    e.key = vk;
    return e;
}

} // namespace

void x11_backend::read_events(const deliver_fn& deliver) {
    if (current_thread_id() != thread_) {
        ++off_thread_;
        return;
    }
    x11_error_trap trap(x_, d_);
    if (!roots_.empty()) refresh_parents();
    while (x_.XPending(d_) > 0) {
        XEvent ev;
        x_.XNextEvent(d_, &ev);
        if (x_.XFilterEvent(&ev, None)) continue; // the input method's own
        dispatch(ev, deliver);
    }
    x_.XFlush(d_);
}

void x11_backend::sync_modifiers(unsigned state, const deliver_fn& deliver) {
    // Keys pressed while another window had the keyboard still count.
    bool shift = (state & ShiftMask) != 0, control = (state & ControlMask) != 0;
    if (shift != shift_) {
        shift_ = shift;
        deliver(key(shift ? input_event::type::key_down : input_event::type::key_up, VK_SHIFT));
    }
    if (control != control_) {
        control_ = control;
        deliver(key(control ? input_event::type::key_down : input_event::type::key_up, VK_CONTROL));
    }
}

void x11_backend::release_keys(const deliver_fn& deliver) {
    // Keys held when the keyboard went elsewhere are never released here.
    std::vector<uint32_t> held;
    held.swap(keys_down_);
    for (uint32_t vk : held) deliver(key(input_event::type::key_up, vk));
    shift_ = control_ = false;
}

void x11_backend::key_event(XEvent& ev, root_window& r, const deliver_fn& deliver) {
    XKeyEvent& k = ev.xkey;
    uint32_t vk = virtual_key_from_keysym(x_.XLookupKeysym(&k, 0));
    if (ev.type == KeyRelease) {
        // An auto-repeat shows as a release and a press at the same moment.
        if (x_.XEventsQueued(d_, QueuedAfterReading)) {
            XEvent next;
            x_.XPeekEvent(d_, &next);
            if (next.type == KeyPress && next.xkey.keycode == k.keycode && next.xkey.time == k.time &&
                next.xkey.window == k.window)
                return;
        }
        if (!vk) return;
        keys_down_.erase(std::remove(keys_down_.begin(), keys_down_.end(), vk), keys_down_.end());
        if (vk == VK_SHIFT) shift_ = false;
        if (vk == VK_CONTROL) control_ = false;
        deliver(key(input_event::type::key_up, vk));
        return;
    }
    // Characters first: the key's handler may destroy the window.
    char text[64];
    KeySym sym = 0;
    std::vector<uint32_t> chars;
    if (r.ic) {
        Status status = 0;
        int n = x_.Xutf8LookupString(r.ic, &k, text, int(sizeof text), &sym, &status);
        if (status == XLookupChars || status == XLookupBoth) chars = code_points(text, n);
    } else {
        x_.XLookupString(&k, text, int(sizeof text), &sym, nullptr);
        if (uint32_t cp = code_point_from_keysym(sym)) chars.push_back(cp);
    }
    if (vk) {
        input_event e = key(input_event::type::key_down, vk);
        e.auto_repeat = std::find(keys_down_.begin(), keys_down_.end(), vk) != keys_down_.end();
        if (!e.auto_repeat) keys_down_.push_back(vk);
        if (vk == VK_SHIFT) shift_ = true;
        if (vk == VK_CONTROL) control_ = true;
        deliver(e);
    }
    for (uint32_t cp : chars) {
        if (cp == 0 || cp == 0x7F) continue; // Delete is a key, not a character
        input_event e;
        e.kind = input_event::type::character;
        e.code_point = cp;
        deliver(e);
    }
}

void x11_backend::dispatch(XEvent& ev, const deliver_fn& deliver) {
    root_window* r = by_x(ev.xany.window);
    if (!r) return; // a window gone since, or not ours
    HWND id = r->id;
    auto still = [&] { return roots_.count(id) ? roots_[id].get() : nullptr; };
    // Points go to the layer by where it places the root, so its hit tests
    // agree with what the server saw.
    auto at = [&](int x, int y) { return root_origin(*r) + CPoint(x, y); };
    switch (ev.type) {
    case Expose:
        show_exposed(*r, CRect(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                               ev.xexpose.y + ev.xexpose.height));
        break;
    case ConfigureNotify:
        // Ours moves only through the layer, but its parent may have moved
        // too: where the parent lies is asked again.
        if (r->parent) parents_.erase(r->parent);
        break;
    case ButtonPress:
    case ButtonRelease: {
        sync_modifiers(ev.xbutton.state, deliver);
        if (!(r = still())) return;
        input_event e;
        e.screen = at(ev.xbutton.x, ev.xbutton.y);
        unsigned b = ev.xbutton.button;
        if (b == Button4 || b == Button5) {
            if (ev.type == ButtonRelease) return;
            e.kind = input_event::type::wheel;
            e.wheel_delta = b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        } else {
            if (b != Button1 && b != Button2 && b != Button3) return;
            e.kind = ev.type == ButtonPress ? input_event::type::button_down : input_event::type::button_up;
            e.button = b == Button1 ? 1 : b == Button3 ? 2 : 3;
        }
        deliver(e);
        break;
    }
    case MotionNotify: {
        // Only the latest of a run of moves matters.
        if (x_.XEventsQueued(d_, QueuedAlready)) {
            XEvent next;
            x_.XPeekEvent(d_, &next);
            if (next.type == MotionNotify && next.xmotion.window == ev.xmotion.window) return;
        }
        sync_modifiers(ev.xmotion.state, deliver);
        if (!(r = still())) return;
        input_event e;
        e.kind = input_event::type::mouse_move;
        e.screen = at(ev.xmotion.x, ev.xmotion.y);
        deliver(e);
        break;
    }
    case EnterNotify:
    case LeaveNotify: {
        if (ev.xcrossing.mode != NotifyNormal) return;
        input_event e;
        e.kind = input_event::type::mouse_move;
        e.screen = at(ev.xcrossing.x, ev.xcrossing.y);
        deliver(e);
        break;
    }
    case FocusOut:
        if (ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) release_keys(deliver);
        break;
    case KeyPress:
    case KeyRelease: key_event(ev, *r, deliver); break;
    default: break;
    }
}

} // namespace qv::gui
