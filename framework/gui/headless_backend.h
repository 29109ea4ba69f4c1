#pragma once
// The display of tests and tools: a virtual screen, input scripted by the
// caller, a clock the caller advances, and pictures of windows or the whole
// screen. Scripted input is handled at once: each call queues the events and
// pumps. UI thread only.

#include "framework/CString.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/backend.h"

#include <deque>
#include <map>
#include <string_view>

namespace qv::gui {

class headless_backend : public backend {
public:
    explicit headless_backend(CSize screen = {1024, 768});

    uint32_t now_ms() override { return clock_; }
    CSize screen_size() override { return screen_; }
    void read_events(const std::function<void(const input_event&)>& deliver) override;
    bool native_parent_origin(native_window parent, CPoint& origin) override;
    bool root_created(const root_info& root) override;
    void root_changed(const root_info& root) override;
    void root_destroyed(HWND root) override;
    void present(HWND root, const CBitmap& pixels, const region& damage) override;
    void cursor_changed(int cursor) override { cursor_ = cursor; }
    void focus_requested(HWND root) override { focus_requested_ = root; }
    native_window native_child_created(HWND root, const CRect& in_root) override;
    void native_child_changed(native_window child, const CRect& in_root, bool visible) override;
    void native_child_destroyed(native_window child) override;

    // A stand-in for a host's window that an editor embeds in.
    native_window make_host_window(const CRect& screen_rect);
    void close_host_window(native_window w);

    // Time passes and what fell due runs (timers).
    void advance(uint32_t ms);

    // Scripted input; points are on the screen.
    void queue(const input_event& e) { pending_.push_back(e); }
    void move_to(CPoint screen);
    void press(int button = 1);
    void release(int button = 1);
    void click(CPoint screen, int button = 1);
    void drag(CPoint from, CPoint to, int steps = 4);
    void wheel(CPoint screen, int notches);
    void key_down(UINT vk, int repeat = 1, bool auto_repeat = false);
    void key_up(UINT vk);
    void key_press(UINT vk, uint32_t character = 0); // down, the character if any, up
    void type(std::string_view utf8);                // characters only
    void lose_capture();

    CPoint pointer() const { return pointer_; }
    int cursor() const { return cursor_; }
    HWND focus_requested() const { return focus_requested_; }
    int presents() const { return presents_; }

    // The made-up native children, by handle.
    struct native_child {
        HWND root = 0;
        CRect in_root;
        bool visible = false;
    };
    const std::map<native_window, native_child>& native_children() const { return children_; }

    // The screen as the user would see it: the background, host windows,
    // then the visible root windows back to front.
    CBitmap snapshot_screen() const;

private:
    void send_now(const input_event& e);

    CSize screen_;
    uint32_t clock_ = 1000;
    CPoint pointer_;
    std::deque<input_event> pending_;
    std::map<native_window, CRect> hosts_;
    native_window next_host_ = 0x1000;
    std::map<HWND, root_info> roots_;
    int cursor_ = 0;
    HWND focus_requested_ = 0;
    int presents_ = 0;
    std::map<native_window, native_child> children_;
    native_window next_child_ = 0x7000;
};

// Starts the layer on a new headless display; null when it is running.
headless_backend* start_headless(CSize screen = {1024, 768});

} // namespace qv::gui
