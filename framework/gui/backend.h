#pragma once
// The seam between the window layer and a display: the headless backend of
// tests and tools, or a real display. The layer keeps the windows, their
// retained surfaces, focus, capture, timers and messages; a backend gives it
// a clock and input, places the native side of root windows (windows with
// no layer parent: popups, top-level windows, windows embedded in a native
// parent) and shows their composed pixels. Every call runs in the pump, on
// the UI thread.

#include "framework/gui/gui_types.h"
#include "framework/gui/region.h"

#include <functional>

class CBitmap;

namespace qv::gui {

// Input as a display reports it; points are screen coordinates.
struct input_event {
    enum class type { mouse_move, button_down, button_up, wheel, key_down, key_up, character, capture_lost };
    type kind = type::mouse_move;
    CPoint screen;
    int button = 0;         // 1 left, 2 right, 3 middle
    int wheel_delta = 0;    // 120 a notch, positive away from the user
    UINT key = 0;           // virtual-key code
    uint32_t code_point = 0; // characters
    int repeat = 1;
    bool auto_repeat = false; // a key held down: the previous state was down
};

// The native side of a root window.
struct root_info {
    HWND window = 0;
    CRect screen_rect;        // the whole window on the screen
    native_window parent = 0; // embedded in this native window, or 0
    bool popup = false;       // menus, lists, tips: placed on the screen, never clipped
    bool visible = false;
    HWND owner = 0;           // popups: the root of the window that owns it, or 0
};

class backend {
public:
    virtual ~backend() = default;

    // The layer's millisecond clock (timers, click timing); wraps at 2^32.
    virtual uint32_t now_ms() = 0;
    virtual CSize screen_size() = 0;
    // Reads what the display has queued and hands each event on, in order.
    virtual void read_events(const std::function<void(const input_event&)>& deliver) = 0;
    // Where a native parent's client area lies on the screen; false when the
    // handle names no window.
    virtual bool native_parent_origin(native_window parent, CPoint& origin) = 0;
    // A native parent the display does not know yet may still come: the host
    // made it on a connection of its own that has not reached the display.
    virtual bool parents_arrive_late() const { return false; }

    // Root windows: made (false refuses the window), changed, gone.
    virtual bool root_created(const root_info& root) = 0;
    virtual void root_changed(const root_info& root) = 0;
    virtual void root_destroyed(HWND root) = 0;
    // The display's own window of a root (an X window, a window of the
    // system); 0 when it has none (headless).
    virtual native_window native_root(HWND /*root*/) const { return 0; }
    // The composed pixels of a visible root and the part that changed.
    virtual void present(HWND root, const CBitmap& pixels, const region& damage) = 0;

    // The pointer's shape over the layer's windows (an IDC_ id).
    virtual void cursor_changed(int /*cursor*/) {}
    // A root that wants the keyboard (a click in it).
    virtual void focus_requested(HWND /*root*/) {}
    // Popup menus hold every pointer event while they are open.
    virtual void pointer_grab(HWND /*root*/, bool /*on*/) {}

    // A real window of the display inside a root, for code of another
    // toolkit (a nested plug-in's editor): placed in the root's window
    // coordinates, hidden until changed to visible; 0 when refused.
    virtual native_window native_child_created(HWND /*root*/, const CRect& /*in_root*/) { return 0; }
    virtual void native_child_changed(native_window /*child*/, const CRect& /*in_root*/, bool /*visible*/) {}
    virtual void native_child_destroyed(native_window /*child*/) {}
};

} // namespace qv::gui
