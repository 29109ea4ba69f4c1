/*
 * Plays the part of a display in memory: scripted input goes into a queue, and pumping the layer
 * drains it back through read_events. The input helpers build events, add them to the queue and
 * pump, so their effects have happened when they return. Button events carry the remembered
 * pointer position, so the pointer must be moved before a press. Maps of hosts, roots and native
 * children stand for the windows a real display would hold, and snapshot_screen composes a picture
 * from them.
 */
#include "framework/gui/headless_backend.h"

#include "framework/gui/CDC.h"
#include "framework/gui/font_face.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_constants.h"
#include "framework/gui/window_manager.h"

namespace qv::gui {

headless_backend::headless_backend(CSize screen) : screen_(screen) {}

headless_backend* start_headless(CSize screen) {
    auto b = std::make_unique<headless_backend>(screen);
    // The pointer is taken before ownership moves to the layer, and is handed out only if the
    // start succeeded.
    headless_backend* p = b.get();
    return start(std::move(b)) ? p : nullptr;
}

void headless_backend::read_events(const std::function<void(const input_event&)>& deliver) {
    while (!pending_.empty()) {
        // Copy and remove the event before delivering it: a handler may queue more events, which
        // this same loop then delivers, and a nested pump must not see this one again.
        input_event e = pending_.front();
        pending_.pop_front();
        deliver(e);
    }
}

bool headless_backend::native_parent_origin(native_window parent, CPoint& origin) {
    auto it = hosts_.find(parent);
    if (it == hosts_.end()) return false;
    origin = it->second.TopLeft();
    return true;
}

bool headless_backend::root_created(const root_info& root) {
    // A root embedded in a native parent is accepted only while that host window exists; parent 0
    // means it is not embedded.
    if (root.parent && !hosts_.count(root.parent)) return false;
    roots_[root.window] = root;
    return true;
}

void headless_backend::root_changed(const root_info& root) { roots_[root.window] = root; }

void headless_backend::root_destroyed(HWND root) {
    roots_.erase(root);
    // The root's native children go with it. erase answers the next iterator, which keeps the loop
    // valid while entries vanish.
    for (auto it = children_.begin(); it != children_.end();)
        it = it->second.root == root ? children_.erase(it) : std::next(it);
}

native_window headless_backend::native_child_created(HWND root, const CRect& in_root) {
    // 0 means no child was made, for an unknown root or an empty rectangle. A new child stays
    // invisible until native_child_changed says otherwise.
    if (!roots_.count(root) || in_root.IsRectEmpty()) return 0;
    native_window w = next_child_++;
    children_[w] = native_child{root, in_root, false};
    return w;
}

void headless_backend::native_child_changed(native_window child, const CRect& in_root, bool visible) {
    auto it = children_.find(child);
    if (it == children_.end()) return;
    it->second.in_root = in_root;
    it->second.visible = visible;
}

void headless_backend::native_child_destroyed(native_window child) { children_.erase(child); }

// The pixels are not kept; the count lets a caller see that something was presented.
void headless_backend::present(HWND, const CBitmap&, const region&) { ++presents_; }

native_window headless_backend::make_host_window(const CRect& screen_rect) {
    native_window w = next_host_++;
    hosts_[w] = screen_rect;
    return w;
}

void headless_backend::close_host_window(native_window w) { hosts_.erase(w); }

void headless_backend::advance(uint32_t ms) {
    clock_ += ms;
    pump();
}

void headless_backend::send_now(const input_event& e) {
    queue(e);
    pump();
}

void headless_backend::move_to(CPoint screen) {
    // Remembered before the event is sent, because press and release take their position from
    // here.
    pointer_ = screen;
    input_event e;
    e.kind = input_event::type::mouse_move;
    e.screen = screen;
    send_now(e);
}

void headless_backend::press(int button) {
    input_event e;
    e.kind = input_event::type::button_down;
    e.screen = pointer_;
    e.button = button;
    send_now(e);
}

void headless_backend::release(int button) {
    input_event e;
    e.kind = input_event::type::button_up;
    e.screen = pointer_;
    e.button = button;
    send_now(e);
}

void headless_backend::click(CPoint screen, int button) {
    move_to(screen);
    press(button);
    release(button);
}

void headless_backend::drag(CPoint from, CPoint to, int steps) {
    move_to(from);
    press(1);
    // Multiplying before dividing makes the last move land exactly on the end point: x from 0 to
    // 90 in 4 steps gives 22, 45, 67, 90. With 0 steps the button goes down and up at the start.
    for (int i = 1; i <= steps; ++i)
        move_to(CPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    release(1);
}

void headless_backend::wheel(CPoint screen, int notches) {
    pointer_ = screen;
    input_event e;
    e.kind = input_event::type::wheel;
    e.screen = screen;
    e.wheel_delta = notches * WHEEL_DELTA;
    send_now(e);
}

void headless_backend::key_down(UINT vk, int repeat, bool auto_repeat) {
    input_event e;
    e.kind = input_event::type::key_down;
    e.key = vk;
    e.repeat = repeat;
    e.auto_repeat = auto_repeat;
    send_now(e);
}

void headless_backend::key_up(UINT vk) {
    input_event e;
    e.kind = input_event::type::key_up;
    e.key = vk;
    send_now(e);
}

void headless_backend::key_press(UINT vk, uint32_t character) {
    key_down(vk);
    if (character) {
        input_event e;
        e.kind = input_event::type::character;
        e.code_point = character;
        send_now(e);
    }
    key_up(vk);
}

void headless_backend::type(std::string_view utf8) {
    // next_code_point advances i past the bytes it reads. The whole text is queued before the
    // single pump.
    for (size_t i = 0; i < utf8.size();) {
        input_event e;
        e.kind = input_event::type::character;
        e.code_point = next_code_point(utf8, i);
        queue(e);
    }
    pump();
}

void headless_backend::lose_capture() {
    input_event e;
    e.kind = input_event::type::capture_lost;
    send_now(e);
}

CBitmap headless_backend::snapshot_screen() const {
    CBitmap screen;
    if (!screen.CreateSection(screen_.cx, screen_.cy)) return screen;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&screen);
    dc.FillSolidRect(CRect(0, 0, screen_.cx, screen_.cy), GetSysColor(COLOR_BACKGROUND));
    for (const auto& [id, r] : hosts_) dc.FillSolidRect(r, GetSysColor(COLOR_APPWORKSPACE));
    std::vector<HWND> order = root_windows();
    // Painted from the end of the list to its start, so that windows nearer the front cover those
    // behind.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto info = roots_.find(*it);
        if (info == roots_.end() || !info->second.visible) continue;
        CBitmap pic = snapshot(*it);
        CDC src;
        src.CreateCompatibleDC(nullptr);
        src.SelectObject(&pic);
        CRect at = window_screen_rect(*it);
        dc.BitBlt(at.left, at.top, at.Width(), at.Height(), &src, 0, 0, SRCCOPY);
    }
    return screen;
}

} // namespace qv::gui
