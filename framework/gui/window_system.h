#pragma once
// The layer's windows: their tree, state and retained surfaces, focus,
// capture, keys, timers and queued messages. Internal to framework/gui;
// CWnd and the window contexts are its public face. UI thread only, except
// post().

#include "framework/gui/CBitmap.h"
#include "framework/gui/CWnd.h"
#include "framework/gui/backend.h"
#include "framework/gui/region.h"
#include "framework/gui/scroll_bar.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qv::gui {

struct window_class_info {
    UINT style = 0;
    HCURSOR cursor = IDC_ARROW;
    bool has_brush = false;
    COLORREF brush = 0;
    HICON icon = nullptr;
};

struct window_node {
    HWND id = 0;
    CWnd* wnd = nullptr; // null once the object is gone
    window_node* parent = nullptr;
    std::vector<window_node*> children; // front (top of the z-order) first
    native_window native_parent = 0;
    window_class_info cls;
    DWORD style = 0;
    DWORD ex_style = 0;
    int ctrl_id = 0;
    CRect rect; // in the parent's client coordinates (roots: screen, or the native parent's)
    CString text;
    CFont* font = nullptr;
    std::shared_ptr<surface> surf; // the whole window, frame included
    region update;                 // client coordinates
    bool erase = false;
    bool nc_dirty = true;
    bool dying = false;      // being destroyed: no second destroy
    bool destroying = false; // past WM_DESTROY: the handle no longer answers
    int begin_paints = 0;
    // Roots only: what the display shows, and what changed of it.
    CBitmap composed;
    region damage;
    bool root_known = false;
    HWND owner = 0; // roots: the window that owns this popup; it goes with it
    bool tool_tips = false; // its mouse messages pass the layer's tool tip first
    scroll_bar_state bars[2]; // SB_HORZ, SB_VERT

    bool is_root() const { return parent == nullptr; }
};

// The frame of a window of these styles: insets from the window's edges to
// its client area.
CRect frame_insets(DWORD style, DWORD ex_style, bool scroll_bars);

class window_system {
public:
    explicit window_system(std::unique_ptr<backend> b);
    ~window_system();
    window_system(const window_system&) = delete;
    window_system& operator=(const window_system&) = delete;

    static window_system* get(); // null while the layer is not started
    backend& display() { return *backend_; }
    uint64_t ui_thread() const { return ui_thread_; }

    // Tree and lifecycle.
    window_node* find(HWND h) const;
    HWND create(CWnd* wnd, DWORD ex_style, const char* class_name, const char* name, DWORD style, const CRect& rect,
                window_node* parent, native_window native_parent, UINT id, void* params);
    void destroy(window_node* n, bool object_gone);
    const std::vector<window_node*>& roots() const { return roots_; }
    static void register_class(const CString& name, const window_class_info& info);

    // Geometry.
    CRect client_in_window(const window_node* n) const; // the client area in window coordinates
    CPoint window_screen_origin(const window_node* n) const;
    CPoint client_screen_origin(const window_node* n) const;
    window_node* root_of(window_node* n) const;
    CPoint origin_in_root(const window_node* n) const;
    bool visible(const window_node* n) const;
    bool set_pos(window_node* n, const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    bool show(window_node* n, bool on);
    void frame_changed(window_node* n);

    // Painting.
    void invalidate(window_node* n, const CRect* client_rect, bool erase);
    void validate(window_node* n, const CRect* client_rect);
    void damage(window_node* n, const CRect& window_rect); // window coordinates
    void damage_all(window_node* n);
    void scroll(window_node* n, int dx, int dy, const CRect* rect, const CRect* clip);
    void paint_pending();
    bool painting() const { return painting_ > 0; }
    bool pumping() const { return pumping_; }
    void paint_now(window_node* n);
    void present();
    void compose(const window_node* n, surface& dst, CPoint at, const CRect& clip) const;
    CBitmap snapshot(const window_node* n) const;

    // Messages.
    LRESULT send(HWND h, UINT message, WPARAM w, LPARAM l);
    void post(HWND h, UINT message, WPARAM w, LPARAM l);
    void pump();

    // Input.
    void deliver(const input_event& e);
    HWND focus() const { return focus_; }
    CPoint pointer() const { return pointer_; } // the screen point of the last pointer event
    HWND capture() const { return capture_; }
    HWND set_focus(HWND h);
    // A key handed to an editor by its host rather than the display: to
    // the focus window when it lies in the root, else to the root, with
    // Shift and Ctrl as given while it is handled. False for a window that
    // is no root, or off the layer's thread.
    bool host_key(HWND root, bool down, UINT vk, uint32_t character, bool shift, bool control);
    HWND set_capture(HWND h);
    void release_capture();
    short key_state(int vk) const;
    HWND window_at(CPoint screen, UINT* hit = nullptr) const;
    // A popup (a menu, a drop-down list) that takes every pointer event and
    // key while it is open; a new grab cancels the old one (WM_CANCELMODE).
    void set_grab(HWND popup);
    void release_grab(HWND popup);
    HWND grab() const { return grab_; }

    // Scroll bars of windows (WS_HSCROLL, WS_VSCROLL), in window coordinates.
    CRect scroll_bar_rect(const window_node* n, int bar) const;
    void scroll_bar_changed(window_node* n, int bar);
    // Shows or hides a bar (its style bit); the client area changes.
    void show_scroll_bar(window_node* n, int bar, bool show);
    // A press on a bar: arrows and the track repeat, the thumb drags.
    void begin_scroll_track(window_node* n, int bar, CPoint screen);
    bool scroll_tracking() const { return track_.h != 0; }

    // The layer's tool tip, made on first use; hears every mouse message of
    // windows with tool tips enabled.
    CWnd* tool_tip();
    CWnd* existing_tool_tip() const { return tool_tip_.get(); }

    // Timers.
    bool set_timer(HWND h, UINT_PTR id, UINT elapse);
    bool kill_timer(HWND h, UINT_PTR id);

private:
    void free_dead();
    void detach_from_tree(window_node* n);
    void insert_in_order(window_node* n, const CWnd* after);
    std::vector<window_node*>& siblings(window_node* n);
    void route_mouse(UINT message, const input_event& e);
    // To the grab, else `to` when given, else the focus window.
    void route_key(const input_event& e, HWND to = 0);
    UINT mouse_flags() const;
    void run_timers();
    void run_posted();
    void tell_root(window_node* n);
    bool pre_translate(HWND h, UINT message, WPARAM w, LPARAM l);
    void relay_to_tool_tip(HWND target, UINT message, CPoint screen);
    void track_scroll(const input_event& e);
    void repeat_scroll();
    void send_scroll(HWND h, int bar, UINT code, int pos);
    void end_scroll_track(bool released);

    std::unique_ptr<backend> backend_;
    uint64_t ui_thread_ = 0;
    HWND next_id_ = 1;
    std::unordered_map<HWND, std::unique_ptr<window_node>> nodes_;
    std::vector<window_node*> roots_; // front first
    std::vector<std::unique_ptr<window_node>> dead_;
    int depth_ = 0;
    int painting_ = 0;
    bool pumping_ = false;

    HWND focus_ = 0;
    HWND capture_ = 0;
    UINT buttons_ = 0; // MK_ bits
    CPoint pointer_;
    std::array<uint8_t, 256> keys_{}; // bit 0x80 down, bit 1 toggled
    int cursor_ = 0;
    HWND grab_ = 0;
    std::unique_ptr<CWnd> tool_tip_;

    struct scroll_track {
        HWND h = 0;
        int bar = SB_VERT;
        scroll_part part = scroll_part::none;
        bool inside = false;  // the pointer is over the pressed part
        int grab_offset = 0;  // thumb: from the thumb's start to the pointer
        CPoint last;          // window coordinates
        uint32_t next_repeat = 0;
    };
    scroll_track track_;

    struct timer {
        UINT elapse;
        uint32_t due;
    };
    std::map<std::pair<HWND, UINT_PTR>, timer> timers_;

    struct posted_message {
        HWND h;
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    std::mutex post_lock_;
    std::deque<posted_message> posted_;
};

// What CWnd and the window contexts reach of each other.
struct window_access {
    static HWND& handle(CWnd* w) { return w->hwnd_; }
    static void attach(CDC* dc, std::shared_ptr<surface> s, CPoint offset, const region& drawable) {
        dc->attach(std::move(s), offset, drawable);
    }
    static void detach(CDC* dc) { dc->detach(); }
    static region drawable(const CDC* dc) { return dc->drawable(); }
    static bool begin_paint(CWnd* w, CDC* dc, PAINTSTRUCT* ps);
    static void end_paint(CWnd* w, PAINTSTRUCT* ps);
};

} // namespace qv::gui
