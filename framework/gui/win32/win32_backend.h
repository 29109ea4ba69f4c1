#pragma once
// The layer on the system's windows (internal; win32_display.h is its
// face): roots as windows of win32_windows.h, their pictures shown from
// the layer's pixels, input read in the pump on the thread that made the
// backend and handed on in screen coordinates as the layer places its
// roots.

#include "framework/gui/CBitmap.h"
#include "framework/gui/win32/win32_display.h"
#include "framework/gui/win32/win32_windows.h"

#include <map>
#include <memory>
#include <vector>

namespace qv::gui {

class win32_backend : public backend {
public:
    static std::unique_ptr<win32_backend> open(CString* error);
    ~win32_backend() override;

    uint32_t now_ms() override;
    CSize screen_size() override;
    void read_events(const std::function<void(const input_event&)>& deliver) override;
    bool native_parent_origin(native_window parent, CPoint& origin) override;
    bool root_created(const root_info& root) override;
    void root_changed(const root_info& root) override;
    void root_destroyed(HWND root) override;
    native_window native_root(HWND root) const override { return window_of(root); }
    void present(HWND root, const CBitmap& pixels, const region& damage) override;
    void cursor_changed(int cursor) override;
    void focus_requested(HWND root) override;
    void pointer_grab(HWND root, bool on) override;
    native_window native_child_created(HWND root, const CRect& in_root) override;
    void native_child_changed(native_window child, const CRect& in_root, bool visible) override;
    void native_child_destroyed(native_window child) override;

    uintptr_t window_of(HWND root) const;

private:
    struct root_window {
        win32::window_handle window = 0;
        native_window parent = 0; // the host's window, or 0: a popup on the screen
        CPoint in_parent;         // the top-left corner in the parent's client area (popups: on the screen)
        CSize size;
        bool visible = false;
        std::shared_ptr<const surface> shown;
    };

    explicit win32_backend(std::unique_ptr<win32::win32_windows> windows);
    CPoint root_origin(const root_window& r) const;
    HWND root_of(win32::window_handle w) const;
    void deliver_input(const win32::native_input& n, const std::function<void(const input_event&)>& deliver);

    std::unique_ptr<win32::win32_windows> windows_;
    uint64_t thread_;
    std::map<HWND, root_window> roots_;
    std::vector<unsigned> keys_down_;
    std::vector<win32::native_input> inputs_;
};

} // namespace qv::gui
