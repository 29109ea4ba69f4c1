/*
 * Owns the one window_system, held in a function-local static slot, and passes calls on to it.
 * start fills the slot and stop empties it; between them the calls act on the live system. Outside
 * that span queries fall back to a plain answer, such as 0, an empty list or a default size, so
 * callers need not ask started() first.
 */
#include "framework/gui/window_manager.h"

#include "framework/gui/window_system.h"
#include "framework/os.h"

namespace qv::gui {

namespace {
std::unique_ptr<window_system>& system_slot() {
    static std::unique_ptr<window_system> s;
    return s;
}
} // namespace

bool start(std::unique_ptr<backend> b) {
    // A null backend is refused too, because the system made here calls its backend without
    // checking.
    if (system_slot() || !b) return false;
    system_slot() = std::make_unique<window_system>(std::move(b));
    return true;
}

// reset empties the slot before it destroys the system, so started() is false and
// current_backend() null for code that runs during the teardown.
void stop() { system_slot().reset(); }

bool started() { return system_slot() != nullptr; }

backend* current_backend() { return system_slot() ? &system_slot()->display() : nullptr; }

uint64_t layer_thread() { return system_slot() ? system_slot()->ui_thread() : 0; }

void pump() {
    if (window_system* s = window_system::get()) s->pump();
}

// Repeats the tests at the top of window_system::pump; a change to one must be made in both.
bool can_pump() {
    window_system* s = window_system::get();
    return s && !s->pumping() && !s->painting() && current_thread_id() == s->ui_thread();
}

uint32_t clock_ms() {
    backend* b = current_backend();
    return b ? b->now_ms() : tick_count_ms();
}

CSize screen_size() {
    backend* b = current_backend();
    return b ? b->screen_size() : CSize(1024, 768);
}

bool send_host_key(HWND root, bool down, UINT vk, uint32_t character, bool shift, bool control) {
    window_system* s = window_system::get();
    return s && s->host_key(root, down, vk, character, shift, control);
}

HWND focus_window() { return window_system::get() ? window_system::get()->focus() : 0; }
HWND capture_window() { return window_system::get() ? window_system::get()->capture() : 0; }
HWND window_from_point(CPoint screen) { return window_system::get() ? window_system::get()->window_at(screen) : 0; }

std::vector<HWND> root_windows() {
    std::vector<HWND> out;
    if (window_system* s = window_system::get())
        for (window_node* r : s->roots()) out.push_back(r->id);
    return out;
}

CBitmap snapshot(HWND window) {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(window) : nullptr;
    return n ? s->snapshot(n) : CBitmap();
}

CRect window_screen_rect(HWND window) {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(window) : nullptr;
    return n ? CRect(s->window_screen_origin(n), n->rect.Size()) : CRect();
}

native_window display_window_of(HWND window) {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(window) : nullptr;
    return n ? s->display().native_root(s->root_of(n)->id) : 0;
}

} // namespace qv::gui
