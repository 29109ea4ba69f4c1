#pragma once
// The layer on an X display (internal; x11_display.h is its face). It opens a connection of its own (never the
// host's, and never XInitThreads): an editor's top window is an X child of
// the host's window, popups are override-redirect windows at screen
// coordinates, and the layer's child windows stay inside their root's
// pixels. Events are read only in the pump, on the thread that made the
// backend. Every call on the connection runs inside an error trap.

#include "framework/gui/x11/x11_display.h"
#include "framework/gui/x11/x11_image.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace qv::gui {

class x11_backend : public backend {
public:
    // Connects to the environment's DISPLAY; null with the reason in error.
    static std::unique_ptr<x11_backend> open(const x11_options& options, CString* error);
    ~x11_backend() override;

    uint32_t now_ms() override;
    CSize screen_size() override;
    void read_events(const std::function<void(const input_event&)>& deliver) override;
    bool native_parent_origin(native_window parent, CPoint& origin) override;
    bool parents_arrive_late() const override { return true; }
    bool root_created(const root_info& root) override;
    void root_changed(const root_info& root) override;
    void root_destroyed(HWND root) override;
    native_window native_root(HWND root) const override { return x_window(root); }
    void present(HWND root, const CBitmap& pixels, const region& damage) override;
    void cursor_changed(int cursor) override;
    void focus_requested(HWND root) override;
    void pointer_grab(HWND root, bool on) override;
    native_window native_child_created(HWND root, const CRect& in_root) override;
    void native_child_changed(native_window child, const CRect& in_root, bool visible) override;
    void native_child_destroyed(native_window child) override;

    // Waits until the server has handled everything sent, then drops what
    // it queued for windows that are gone.
    void sync();

    // The X window of a root, 0 for none.
    unsigned long x_window(HWND root) const;
    bool uses_shared_memory() const { return shm_seen_; }
    // Calls to read events made on a thread other than the backend's; they
    // read nothing.
    int reads_off_thread() const { return off_thread_.load(); }

private:
    struct root_window;
    x11_backend(const x11_api& x, Display* d, const x11_options& options);
    void dispatch(XEvent& ev, const std::function<void(const input_event&)>& deliver);
    void key_event(XEvent& ev, root_window& r, const std::function<void(const input_event&)>& deliver);
    void sync_modifiers(unsigned state, const std::function<void(const input_event&)>& deliver);
    void release_keys(const std::function<void(const input_event&)>& deliver);
    CPoint root_origin(const root_window& r) const;
    void refresh_parents();
    void show_exposed(root_window& r, const CRect& area);
    unsigned long cursor_for(int idc);
    root_window* by_x(unsigned long w);

    const x11_api& x_;
    Display* d_;
    x11_options options_;
    uint64_t thread_;
    x11_format format_;
    GC gc_ = nullptr;
    XIM im_ = nullptr;
    bool shm_ok_ = false;
    bool shm_seen_ = false;
    std::map<HWND, std::unique_ptr<root_window>> roots_;
    std::map<native_window, CPoint> parents_; // screen origins of the host windows
    std::map<int, unsigned long> cursors_;
    int cursor_ = 0;
    std::vector<uint32_t> keys_down_;
    bool shift_ = false, control_ = false;
    std::atomic<int> off_thread_{0};
};

} // namespace qv::gui
