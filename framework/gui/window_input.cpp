// Messages, the pump, input routing, focus, capture, keys and timers.
#include "framework/gui/window_system.h"

#include "framework/gui/tool_tip_relay.h"
#include "framework/os.h"

namespace qv::gui {

// Calls the window's WindowProc at once and returns its result, or 0 when the handle is unknown or
// has no CWnd. The handler may destroy windows, this one included, so callers must look up their
// window_node again by handle after a send.
LRESULT window_system::send(HWND h, UINT message, WPARAM w, LPARAM l) {
    window_node* n = find(h);
    if (!n || !n->wnd) return 0;
    ++depth_;
    LRESULT r = n->wnd->WindowProc(message, w, l);
    --depth_;
    free_dead(); // a window destroyed inside its handler goes now, after it returned
    return r;
}

void window_system::post(HWND h, UINT message, WPARAM w, LPARAM l) {
    std::lock_guard<std::mutex> g(post_lock_);
    posted_.push_back({h, message, w, l});
}

void window_system::run_posted() {
    // Bounded, so a message that posts itself again cannot hold the pump.
    for (int k = 0; k < 10000; ++k) {
        posted_message m;
        {
            // The lock covers only taking the message out. Held across send, it would deadlock as
            // soon as a handler posted, since std::mutex is not recursive.
            std::lock_guard<std::mutex> g(post_lock_);
            if (posted_.empty()) return;
            m = posted_.front();
            posted_.pop_front();
        }
        send(m.h, m.message, m.w, m.l);
    }
}

void window_system::pump() {
    // A nested call, as from a message handler, returns at once, so events keep their order and no
    // paint runs inside another.
    if (pumping_ || painting_ || current_thread_id() != ui_thread_) return;
    pumping_ = true;
    run_posted();
    backend_->read_events([this](const input_event& e) {
        // Posted messages run after each event, so the next event meets their effects, such as a
        // moved focus.
        deliver(e);
        run_posted();
    });
    paint_pending();
    run_timers();
    run_posted();
    // Timers and posted messages may have invalidated more; painting again before present puts it
    // in the same frame.
    paint_pending();
    present();
    pumping_ = false;
}

// Takes the first root that accepts the point, then goes down through client areas to the deepest
// visible, enabled child. The first match among siblings wins, so roots_ and children must be
// ordered front to back. hit, when given, tells which part of that window the point is on; with no
// window it is HTNOWHERE and the result 0.
HWND window_system::window_at(CPoint screen, UINT* hit) const {
    for (window_node* r : roots_) {
        // Tool tips never stand in the pointer's way.
        if (!(r->style & WS_VISIBLE) || (r->style & WS_DISABLED) || (r->ex_style & WS_EX_TRANSPARENT)) continue;
        CPoint o = window_screen_origin(r);
        if (!CRect(o, r->rect.Size()).PtInRect(screen)) continue;
        const window_node* n = r;
        while (true) {
            CRect client = client_in_window(n);
            CPoint in_window = screen - window_screen_origin(n);
            if (!client.PtInRect(in_window)) break;
            CPoint in_client = in_window - client.TopLeft();
            const window_node* next = nullptr;
            // Hidden and disabled children let the point through to their parent.
            for (const window_node* c : n->children)
                if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && c->rect.PtInRect(in_client)) {
                    next = c;
                    break;
                }
            if (!next) break;
            n = next;
        }
        if (hit) {
            CRect client = client_in_window(n);
            CPoint p = screen - window_screen_origin(n);
            CRect in = frame_insets(n->style, n->ex_style, false);
            if (client.PtInRect(p)) *hit = HTCLIENT;
            else if ((n->style & WS_CAPTION) == WS_CAPTION && p.y >= in.top - 23 && p.y < in.top) *hit = HTCAPTION;
            else if ((n->style & WS_VSCROLL) && p.x >= client.right && p.y < client.bottom) *hit = HTVSCROLL;
            else if ((n->style & WS_HSCROLL) && p.y >= client.bottom && p.x < client.right) *hit = HTHSCROLL;
            else *hit = HTBORDER;
        }
        return n->id;
    }
    if (hit) *hit = HTNOWHERE;
    return 0;
}

UINT window_system::mouse_flags() const {
    UINT f = buttons_;
    if (keys_[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (keys_[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Picks the target in order of grab, capture and the window under the pointer. Client hits go out
// in client coordinates with buttons and modifiers in WPARAM; frame hits go out as WM_NC messages
// in screen coordinates with the hit code there instead. Under capture hit keeps HTCLIENT, so the
// window gets client messages even for points outside it, and its coordinates can be negative.
void window_system::route_mouse(UINT message, const input_event& e) {
    UINT hit = HTCLIENT;
    HWND target = 0;
    if (grab_) {
        // Inside the grabbing popup the point goes where it lies; anywhere
        // else it is the popup's, in its client coordinates.
        target = window_at(e.screen, &hit);
        window_node* at = find(target);
        if (!at || root_of(at)->id != grab_) {
            target = grab_;
            hit = HTCLIENT;
        }
    } else {
        target = capture_ ? capture_ : window_at(e.screen, &hit);
    }
    relay_to_tool_tip(grab_ ? 0 : target, message, e.screen);
    window_node* n = find(target);
    if (!n) return;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        window_node* root = root_of(n);
        backend_->focus_requested(root->id);
        // A window embedded in a host's takes the keys once it is clicked,
        // as an editor does, unless one of its own windows has them.
        window_node* f = find(focus_);
        if (!grab_ && root->native_parent && (!f || root_of(f) != root)) {
            set_focus(root->id);
            if (!(n = find(target))) return;
        }
    }
    if (message == WM_MOUSEMOVE && !capture_) {
        send(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(hit, message));
        if (!(n = find(target))) return;
    }
    if (hit == HTCLIENT) {
        CPoint p = e.screen - client_screen_origin(n);
        send(target, message, mouse_flags(), point_to_lparam(p));
        return;
    }
    UINT nc = message == WM_MOUSEMOVE     ? WM_NCMOUSEMOVE
              : message == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN
              : message == WM_LBUTTONUP   ? WM_NCLBUTTONUP
              : message == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN
              : message == WM_RBUTTONUP   ? WM_NCRBUTTONUP
                                          : 0;
    if (nc) send(target, nc, hit, point_to_lparam(e.screen));
}

// Offers the message to the window, then to its ancestors, and stops at the first that takes it.
// The chain holds handles, as a PreTranslateMessage may destroy windows further up; those are
// skipped.
bool window_system::pre_translate(HWND h, UINT message, WPARAM w, LPARAM l) {
    std::vector<HWND> chain;
    for (window_node* n = find(h); n; n = n->parent) chain.push_back(n->id);
    MSG m{h, message, w, l, backend_->now_ms(), CPoint()};
    for (HWND c : chain) {
        window_node* n = find(c);
        if (n && n->wnd && n->wnd->PreTranslateMessage(&m)) return true;
    }
    return false;
}

// Looks from the target upwards for the nearest window with tool_tips set. Without one, an
// existing tip still gets the message, with handle 0, but no tip is made just for that.
void window_system::relay_to_tool_tip(HWND target, UINT message, CPoint screen) {
    window_node* n = find(target);
    while (n && !n->tool_tips) n = n->parent;
    if (!n && !tool_tip_) return;
    CWnd* tip = tool_tip();
    if (!tip) return;
    CPoint client = n ? screen - client_screen_origin(n) : CPoint();
    tool_tip_relay(tip, n ? n->id : 0, message, client, screen);
}

CWnd* window_system::tool_tip() {
    if (!tool_tip_) tool_tip_ = make_tool_tip();
    return tool_tip_.get();
}

// Only one popup holds the grab: the old one is released and told to cancel first, and scroll
// tracking and capture end too. The new popup is looked up after these sends, because their
// handlers may have destroyed it; then nothing is grabbed.
void window_system::set_grab(HWND popup) {
    if (grab_ == popup) return;
    if (grab_) {
        HWND old = grab_;
        release_grab(old);
        send(old, WM_CANCELMODE, 0, 0);
    }
    if (track_.h) end_scroll_track(false);
    release_capture();
    window_node* n = find(popup);
    if (!n) return;
    grab_ = popup;
    backend_->pointer_grab(root_of(n)->id, true);
}

// Does nothing unless popup holds the grab, so a second call from a WM_CANCELMODE handler has no
// effect.
void window_system::release_grab(HWND popup) {
    if (!popup || grab_ != popup) return;
    grab_ = 0;
    if (window_node* n = find(popup)) backend_->pointer_grab(root_of(n)->id, false);
}

void window_system::route_key(const input_event& e, HWND to) {
    if (e.kind == input_event::type::key_down || e.kind == input_event::type::key_up) {
        uint8_t& k = keys_[e.key & 0xFF];
        bool down = e.kind == input_event::type::key_down;
        bool was_down = (k & 0x80) != 0;
        // Bit 0 toggles on a fresh press, not on repeats or releases; bit 7 says the key is down.
        // From 0, a press gives 0x81, its release 0x01, the next press 0x80 and its release 0.
        if (down && !was_down) k ^= 1;
        k = uint8_t((k & 1) | (down ? 0x80 : 0));
        // The combined modifier keys follow their sides.
        if (e.key == 0xA0 || e.key == 0xA1) keys_[VK_SHIFT] = uint8_t((keys_[VK_SHIFT] & 1) | (down ? 0x80 : 0));
        if (e.key == 0xA2 || e.key == 0xA3) keys_[VK_CONTROL] = uint8_t((keys_[VK_CONTROL] & 1) | (down ? 0x80 : 0));
        if (down) relay_to_tool_tip(0, WM_KEYDOWN, CPoint());
        // An open popup takes the keys; else the focus window, after it and
        // its ancestors had the chance to translate them (dialog keys).
        HWND dest = grab_ ? grab_ : to ? to : focus_;
        if (!dest) return;
        int repeat = e.repeat < 1 ? 1 : e.repeat > 0xFFFF ? 0xFFFF : e.repeat;
        UINT message = down ? WM_KEYDOWN : WM_KEYUP;
        // The low 16 bits hold the repeat count, bit 30 says the key was down before, bit 31 marks
        // a release. With a count of 1, a first press gives 1, a held key 0x40000001 and a release
        // 0xC0000001.
        LPARAM l = down ? LPARAM(int32_t(uint32_t(repeat) | ((e.auto_repeat || was_down) ? 1u << 30 : 0)))
                        : LPARAM(int32_t(1u | 1u << 30 | 1u << 31));
        if (!grab_ && pre_translate(dest, message, e.key, l)) return;
        send(dest, message, e.key, l);
        return;
    }
    HWND dest = grab_ ? grab_ : to ? to : focus_;
    if (!dest) return;
    LPARAM l = LPARAM(e.repeat < 1 ? 1 : e.repeat);
    if (!grab_ && pre_translate(dest, WM_CHAR, e.code_point, l)) return;
    send(dest, WM_CHAR, e.code_point, l);
}

void window_system::deliver(const input_event& e) {
    using t = input_event::type;
    auto bit = [](int b) { return b == 1 ? MK_LBUTTON : b == 2 ? MK_RBUTTON : b == 3 ? MK_MBUTTON : 0u; };
    auto vk = [](int b) { return b == 1 ? VK_LBUTTON : b == 2 ? VK_RBUTTON : VK_MBUTTON; };
    // While a scroll bar is tracked, moves, releases and loss of the pointer go to it alone. The
    // button state is still updated, or mouse_flags would go on reporting the button as held.
    if (track_.h && (e.kind == t::mouse_move || e.kind == t::button_up || e.kind == t::capture_lost)) {
        if (e.kind == t::button_up) buttons_ &= ~bit(e.button), keys_[vk(e.button)] = 0;
        track_scroll(e);
        return;
    }
    if (e.kind == t::mouse_move || e.kind == t::button_down || e.kind == t::button_up || e.kind == t::wheel)
        pointer_ = e.screen;
    switch (e.kind) {
    case t::mouse_move: route_mouse(WM_MOUSEMOVE, e); break;
    case t::button_down:
    case t::button_up: {
        bool down = e.kind == t::button_down;
        if (!bit(e.button)) return;
        buttons_ = down ? buttons_ | bit(e.button) : buttons_ & ~bit(e.button);
        keys_[vk(e.button)] = down ? 0x80 : 0;
        UINT m = e.button == 1 ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                 : e.button == 2 ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                 : (down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
        route_mouse(m, e);
        break;
    }
    case t::wheel: {
        HWND target = grab_ ? grab_ : capture_ ? capture_ : window_at(e.screen);
        // The wheel carries screen coordinates, where client mouse messages carry client ones. The
        // delta takes 16 bits of the high word, so -120 travels as 0xFF88.
        send(target, WM_MOUSEWHEEL, MAKEWPARAM(mouse_flags(), unsigned(e.wheel_delta)), point_to_lparam(e.screen));
        break;
    }
    case t::key_down:
    case t::key_up:
    case t::character: route_key(e); break;
    case t::capture_lost:
        if (grab_) {
            // The display took the pointer from the popup: it closes.
            HWND was = grab_;
            release_grab(was);
            send(was, WM_CANCELMODE, 0, 0);
        }
        if (capture_) {
            HWND was = capture_;
            // Cleared before the message goes out, so a handler that asks for the capture or
            // releases it finds none.
            capture_ = 0;
            send(was, WM_CAPTURECHANGED, 0, 0);
        }
        break;
    }
}

bool window_system::host_key(HWND root, bool down, UINT vk, uint32_t character, bool shift, bool control) {
    window_node* r = find(root);
    if (!r || !r->is_root() || current_thread_id() != ui_thread_) return false;
    window_node* f = find(focus_);
    const HWND dest = f && root_of(f) == r ? focus_ : root;
    // The host's modifiers count while the key is handled, and only then.
    const uint8_t shift_was = keys_[VK_SHIFT], control_was = keys_[VK_CONTROL];
    keys_[VK_SHIFT] = uint8_t((shift_was & 1) | (shift ? 0x80 : 0));
    keys_[VK_CONTROL] = uint8_t((control_was & 1) | (control ? 0x80 : 0));
    input_event e;
    if (vk) {
        e.kind = down ? input_event::type::key_down : input_event::type::key_up;
        e.key = vk;
        route_key(e, dest);
    }
    // Control codes, 0x7F and Ctrl combinations yield no character, and the key press may have
    // destroyed dest. So vk 0x41 with 'a' routes a key and then a character, but with Ctrl held
    // only the key.
    if (down && character >= 0x20 && character != 0x7F && !control && find(dest)) {
        e.kind = input_event::type::character;
        e.code_point = character;
        route_key(e, dest);
    }
    keys_[VK_SHIFT] = shift_was;
    keys_[VK_CONTROL] = control_was;
    run_posted();
    return true;
}

// focus_ changes before either message goes out, so handlers that ask see the new window. Returns
// the window that had the focus, or 0.
HWND window_system::set_focus(HWND h) {
    HWND old = focus_;
    if (old == h) return old;
    focus_ = h;
    // The old window hears first; if its handler moved the focus on, the new one never does.
    if (old) send(old, WM_KILLFOCUS, WPARAM(h), 0);
    if (h && focus_ == h) send(h, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND window_system::set_capture(HWND h) {
    HWND old = capture_;
    capture_ = h;
    if (old && old != h) send(old, WM_CAPTURECHANGED, 0, LPARAM(h));
    return old;
}

void window_system::release_capture() {
    if (!capture_) return;
    HWND was = capture_;
    capture_ = 0;
    send(was, WM_CAPTURECHANGED, 0, 0);
}

// Bit 15 says the key is down, which makes the short negative, and bit 0 is the toggle: 0x81 gives
// 0x8001.
short window_system::key_state(int vk) const {
    uint8_t k = keys_[size_t(vk) & 0xFF];
    return short((k & 0x80 ? 0x8000 : 0) | (k & 1));
}

// Setting a pair that exists restarts it with the new period. Periods under 10 ms become 10, and
// an unknown window gets no timer.
bool window_system::set_timer(HWND h, UINT_PTR id, UINT elapse) {
    if (!find(h)) return false;
    if (elapse < 10) elapse = 10;
    timers_[{h, id}] = timer{elapse, backend_->now_ms() + elapse};
    return true;
}

bool window_system::kill_timer(HWND h, UINT_PTR id) { return timers_.erase({h, id}) > 0; }

void window_system::run_timers() {
    repeat_scroll();
    uint32_t now = backend_->now_ms();
    std::vector<std::pair<HWND, UINT_PTR>> due;
    // The signed difference keeps the test right when the 32-bit clock wraps: with due 0xFFFFFFF0
    // and now 5 it is 21, so the timer is due. Keys are collected first, as handlers may set or
    // kill timers.
    for (const auto& [key, t] : timers_)
        if (int32_t(now - t.due) >= 0) due.push_back(key);
    // One message per timer however late it is.
    for (const auto& key : due) {
        auto it = timers_.find(key);
        if (it == timers_.end()) continue;
        // Done before the send, since the handler may kill the timer and leave the iterator
        // invalid. Counting from now skips missed periods: a 100 ms timer served 350 ms late is
        // next due 100 ms from now.
        it->second.due = now + it->second.elapse;
        send(key.first, WM_TIMER, key.second, 0);
    }
}

} // namespace qv::gui
