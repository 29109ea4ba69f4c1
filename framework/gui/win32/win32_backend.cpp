/*
 * Connects the layer's root windows to native windows: calls from the layer create, place, show
 * and paint them, and native input is translated back into layer events. roots_ maps each root to
 * its native window, parent, place and last surface, and most calls begin by looking the root up
 * there, so an unknown root is ignored. Input flows from read_events through deliver_input, which
 * treats keys apart from the mouse. Keys held down are remembered, so that losing the focus can
 * release them.
 */
#include "framework/gui/win32/win32_backend.h"

#include "framework/gui/window_manager.h"
#include "framework/os.h"

#include <algorithm>

namespace qv::gui {

using win32::native_input;
using win32::window_handle;

// Null when the native side cannot open; error is filled in there, if at all.
std::unique_ptr<win32_backend> win32_backend::open(CString* error) {
    std::unique_ptr<win32::win32_windows> w = win32::win32_windows::open(error);
    if (!w) return nullptr;
    return std::unique_ptr<win32_backend>(new win32_backend(std::move(w)));
}

// Remembers the opening thread, the only one for which read_events does anything.
win32_backend::win32_backend(std::unique_ptr<win32::win32_windows> windows)
    : windows_(std::move(windows)), thread_(current_thread_id()) {}

win32_backend::~win32_backend() {
    roots_.clear();
    windows_.reset(); // its windows, then the class
}

uint32_t win32_backend::now_ms() {
    return tick_count_ms();
}

CSize win32_backend::screen_size() {
    return win32::win32_windows::screen_size();
}

uintptr_t win32_backend::window_of(HWND root) const {
    auto it = roots_.find(root);
    return it == roots_.end() ? 0 : it->second.window;
}

bool win32_backend::native_parent_origin(native_window parent, CPoint& origin) {
    return parent && win32::win32_windows::client_origin(parent, origin);
}

// Asks for the parent's origin each time, so a host window that has moved is followed without a
// root_changed. With the parent's client area at (100, 50) and in_parent (10, 20), the root is at
// (110, 70).
CPoint win32_backend::root_origin(const root_window& r) const {
    CPoint base;
    if (r.parent) win32::win32_windows::client_origin(r.parent, base);
    return base + r.in_parent;
}

bool win32_backend::root_created(const root_info& info) {
    CPoint base;
    // A parent whose origin cannot be read fails the creation before any window is made.
    if (info.parent && !native_parent_origin(info.parent, base)) return false;
    root_window r;
    r.parent = info.parent;
    // Kept relative to the parent's client area, the coordinates a child window is placed in.
    r.in_parent = info.screen_rect.TopLeft() - base;
    r.size = info.screen_rect.Size();
    // A popup stays above the editor that opened it; one of nobody's above
    // the first editor's.
    window_handle owner = window_of(info.owner);
    for (auto it = roots_.begin(); !owner && it != roots_.end(); ++it)
        if (it->second.parent) owner = it->second.window;
    r.window = windows_->create_root(info.parent, owner, CRect(r.in_parent, r.size), info.popup);
    if (!r.window) return false;
    roots_[info.window] = r;
    // The root must already be in roots_, as root_changed looks it up there; it then does the
    // showing.
    if (info.visible) root_changed(info);
    return true;
}

// Compares with the stored state and calls the system only for what differs, so repeated notices
// cost nothing. The placing comes before the showing, so a window appears where it belongs.
void win32_backend::root_changed(const root_info& info) {
    auto it = roots_.find(info.window);
    if (it == roots_.end()) return;
    root_window& r = it->second;
    CPoint base;
    if (r.parent) native_parent_origin(r.parent, base);
    const CPoint at = info.screen_rect.TopLeft() - base;
    const CSize size = info.screen_rect.Size();
    if (at != r.in_parent || size != r.size) {
        r.in_parent = at;
        r.size = size;
        windows_->place(r.window, CRect(at, size));
    }
    if (info.visible != r.visible) {
        r.visible = info.visible;
        windows_->show(r.window, r.visible);
    }
}

void win32_backend::root_destroyed(HWND root) {
    auto it = roots_.find(root);
    if (it == roots_.end()) return;
    windows_->destroy(it->second.window); // its native children go with it
    roots_.erase(it);
}

void win32_backend::present(HWND root, const CBitmap& pixels, const region& damage) {
    auto it = roots_.find(root);
    if (it == roots_.end() || pixels.IsEmpty()) return;
    root_window& r = it->second;
    // The picture below carries only a raw pointer to the pixels, so the root holds on to the
    // surface it is shown from until the next present.
    r.shown = pixels.shared_surface();
    windows_->set_picture(r.window, win32::picture{r.shown->pixels.data(), r.shown->width, r.shown->height,
                                                   r.shown->bottom_up});
    // A hidden root still takes the new picture, but no repaint is asked for.
    if (r.visible) windows_->repaint(r.window, damage.rects());
}

void win32_backend::cursor_changed(int cursor) {
    windows_->set_cursor(cursor);
}

void win32_backend::focus_requested(HWND root) {
    auto it = roots_.find(root);
    // A root that is hidden or unknown does not get the keyboard.
    if (it != roots_.end() && it->second.visible) windows_->focus(it->second.window);
}

void win32_backend::pointer_grab(HWND root, bool on) {
    auto it = roots_.find(root);
    if (it != roots_.end()) windows_->grab(it->second.window, on);
}

native_window win32_backend::native_child_created(HWND root, const CRect& in_root) {
    auto it = roots_.find(root);
    // An empty rectangle makes no child; the caller sees 0.
    if (it == roots_.end() || in_root.IsRectEmpty()) return 0;
    return windows_->create_child(it->second.window, in_root);
}

void win32_backend::native_child_changed(native_window child, const CRect& in_root, bool visible) {
    windows_->place_child(child, in_root, visible);
}

void win32_backend::native_child_destroyed(native_window child) {
    windows_->destroy_child(child);
}

// The way back from native window to root, by a plain scan. 0 when no root has the window, as
// after its destruction.
HWND win32_backend::root_of(window_handle w) const {
    for (const auto& [id, r] : roots_)
        if (r.window == w) return id;
    return 0;
}

namespace {

input_event key_input(input_event::type t, unsigned vk) {
    input_event e;
    e.kind = t;
    e.key = vk;
    return e;
}

} // namespace

// Keys, characters and the loss of focus are delivered and return inside the switch, without a
// root or a position. Capture loss and mouse input break out of it to be given a screen point
// below.
void win32_backend::deliver_input(const native_input& n,
                                  const std::function<void(const input_event&)>& deliver) {
    using k = native_input::kind;
    using t = input_event::type;
    input_event e;
    switch (n.what) {
    case k::focus_lost: {
        // Keys held when the keyboard went elsewhere are never released here.
        std::vector<unsigned> held;
        // The list is emptied before the first delivery, so a handler that leads back here does
        // not release the same keys twice.
        held.swap(keys_down_);
        for (unsigned vk : held) deliver(key_input(t::key_up, vk));
        return;
    }
    case k::key_down:
        e = key_input(t::key_down, n.key);
        e.repeat = n.repeat;
        e.auto_repeat = n.auto_repeat;
        // Auto-repeat sends many downs for one key; it is listed once, so a lost focus sends one
        // key_up for it.
        if (std::find(keys_down_.begin(), keys_down_.end(), n.key) == keys_down_.end())
            keys_down_.push_back(n.key);
        deliver(e);
        return;
    case k::key_up:
        // Forgotten before the delivery, so a focus lost during the handler does not release the
        // key again.
        keys_down_.erase(std::remove(keys_down_.begin(), keys_down_.end(), n.key), keys_down_.end());
        deliver(key_input(t::key_up, n.key));
        return;
    case k::character:
        e.kind = t::character;
        e.code_point = n.code_point;
        e.repeat = n.repeat;
        if (n.code_point && n.code_point != 0x7F) deliver(e); // Delete is a key, not a character
        return;
    case k::capture_lost:
        e.kind = t::capture_lost;
        break;
    case k::mouse_move:
        e.kind = t::mouse_move;
        break;
    case k::button_down:
        e.kind = t::button_down;
        break;
    case k::button_up:
        e.kind = t::button_up;
        break;
    case k::wheel:
        e.kind = t::wheel;
        break;
    }
    const HWND root = root_of(n.window);
    if (!root) return; // a window gone since
    // Points go to the layer by where it places the root, so its hit tests
    // agree with what the user saw.
    e.screen = root_origin(roots_[root]) + n.client;
    e.button = n.button;
    e.wheel_delta = n.wheel_delta;
    deliver(e);
}

void win32_backend::read_events(const std::function<void(const input_event&)>& deliver) {
    // A call from another thread reads nothing and delivers nothing.
    if (current_thread_id() != thread_) return;
    inputs_.clear();
    windows_->read(inputs_);
    // Handlers may destroy roots: each input finds its root again.
    const std::vector<native_input> batch = inputs_;
    for (const native_input& n : batch) deliver_input(n, deliver);
}

} // namespace qv::gui

namespace qv::gui {

namespace {
// Null when no backend runs or when the current one is of another kind; callers must test it.
win32_backend* running_win32() {
    return dynamic_cast<win32_backend*>(current_backend());
}
} // namespace

std::unique_ptr<backend> open_win32_backend(CString* error) {
    return win32_backend::open(error);
}

uintptr_t win32_window_of(HWND root) {
    // 0 without this backend, and also for a root it does not know.
    return running_win32() ? running_win32()->window_of(root) : 0;
}

} // namespace qv::gui
