#pragma once
// The system's windows of the Windows backend (win32_backend.h is the
// layer's side): the window class, registered for this copy of the
// library while the backend runs; root windows (an editor's top window as
// a child of the host's window, with WS_CLIPCHILDREN, and popups owned by
// it at screen coordinates, never activated); real child windows for
// nested editors; pictures shown on WM_PAINT; and input queued from the
// windows' procedure as it comes. Every window goes through the handle
// ledger. No header of the system here. The thread that opened it only.

#include "framework/CString.h"
#include "framework/geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qv::gui::win32 {

using window_handle = uintptr_t; // a window of the system

// Input as the windows' procedure met it.
struct native_input {
    enum class kind {
        mouse_move,
        button_down,
        button_up,
        wheel,
        key_down,
        key_up,
        character,
        capture_lost,
        focus_lost
    };
    kind what = kind::mouse_move;
    window_handle window = 0;
    CPoint client;       // pointer events: in the window's client area
    int button = 0;      // 1 left, 2 right, 3 middle
    int wheel_delta = 0; // 120 a notch
    unsigned key = 0;    // virtual-key code
    uint32_t code_point = 0;
    int repeat = 1;
    bool auto_repeat = false;
};

// What a root shows: 0x00RRGGBB, the layer's pixels as they are.
struct picture {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool bottom_up = false;
};

class win32_windows {
public:
    // Registers the window class; null with the reason.
    static std::unique_ptr<win32_windows> open(CString* error);
    // Destroys the windows left, then unregisters the class.
    ~win32_windows();
    win32_windows(const win32_windows&) = delete;
    win32_windows& operator=(const win32_windows&) = delete;

    static bool is_window(window_handle w);
    // Where a window's client area lies on the screen.
    static bool client_origin(window_handle w, CPoint& screen);
    static CSize screen_size();

    // Hidden until shown. Embedded: rect in the parent's client area;
    // popups: on the screen, owned by owner (or by none).
    window_handle create_root(window_handle parent, window_handle owner, const CRect& rect, bool popup);
    void place(window_handle w, const CRect& rect);
    void show(window_handle w, bool on);
    void destroy(window_handle w);

    // The picture stays the caller's; shown again at every WM_PAINT.
    void set_picture(window_handle w, const picture& p);
    // These parts are painted at once.
    void repaint(window_handle w, const std::vector<CRect>& rects);

    // Dispatches what waits for our windows, then hands over the input.
    void read(std::vector<native_input>& out);
    void set_cursor(int idc);
    void focus(window_handle w);
    // All the pointer's events to this window while on (a popup menu).
    void grab(window_handle w, bool on);

    window_handle create_child(window_handle root, const CRect& rect);
    void place_child(window_handle w, const CRect& rect, bool visible);
    void destroy_child(window_handle w);

    // The windows' procedure's way in (internal).
    struct access;

private:
    struct window_state {
        bool popup = false;
        bool child = false;    // a nested editor's
        bool tracking = false; // TrackMouseEvent asked for the leave
        picture shown;
    };

    win32_windows() = default;
    intptr_t handle_message(window_handle w, unsigned message, uintptr_t wp, intptr_t lp, bool& handled);
    void pointer(window_handle w, unsigned message, intptr_t lp);
    void paint(window_handle w, window_state& s);
    void queue(const native_input& e) { queued_.push_back(e); }

    std::wstring class_name_;
    std::map<window_handle, window_state> windows_;
    std::vector<native_input> queued_;
    int cursor_ = 32512;        // IDC_ARROW
    unsigned buttons_ = 0;      // held, as bits 1 << button
    window_handle capture_ = 0; // ours, for buttons held or a grab
    bool grabbing_ = false;
    bool releasing_ = false; // our own ReleaseCapture
    wchar_t high_surrogate_ = 0;
};

} // namespace qv::gui::win32
