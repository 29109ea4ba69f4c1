#pragma once
// A stand-in for a Windows host in the Windows test program: top-level
// windows of the system on the calling thread (the editors embed in them),
// the thread's messages dispatched as a host's loop does, pixels read back
// with BitBlt from a window's DC into a DIB section, and input sent with
// SendInput. No header of the system here. The thread that made it only.

#include <cstdint>
#include <vector>

namespace qv::gui::test {

// Pixels read back, 0x00RRGGBB, top row first.
struct win32_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class win32_host {
public:
    win32_host();
    ~win32_host();
    win32_host(const win32_host&) = delete;
    win32_host& operator=(const win32_host&) = delete;

    // A frameless window whose client area is width x height at (x, y) on
    // the screen, filled with colour (0x00RRGGBB), in front with the
    // keyboard and able to take the pointer's capture (only the foreground
    // window's thread may). One for the process, placed anew for each
    // caller: Wine makes an activated window a managed one, whose hiding
    // waits 2 s for a window manager there is none of (measured). 0 when it
    // cannot be made.
    uintptr_t make_window(int x, int y, int width, int height, uint32_t colour = 0x404040);
    // A window of its own, never activated, which destroy_window destroys.
    uintptr_t make_passive_window(int x, int y, int width, int height, uint32_t colour = 0x404040);
    // The process's window stays.
    void destroy_window(uintptr_t w);
    // Dispatches what waits in the thread's queue, as a host's loop does.
    void pump();
    win32_picture read(uintptr_t w, int x, int y, int width, int height);
    win32_picture read_screen(int x, int y, int width, int height);
    // What a window draws of its client area into a memory DC it is sent
    // with WM_PRINTCLIENT.
    win32_picture print_client(uintptr_t w, int width, int height);
    // Another window of this thread takes the pointer's capture.
    void take_capture();
    // The window's direct child windows.
    int children_of(uintptr_t w);
    bool is_visible(uintptr_t w);
    // Where a window lies on the screen (left, top, right, bottom).
    bool screen_rect(uintptr_t w, int out[4]);

    // Input through SendInput; points on the screen. The system gives each
    // event its window as it comes: a press must reach its window, which
    // then takes the pointer, before moves outside it are sent.
    void move(int x, int y);
    void button(int button, bool down); // 1 left, 2 right
    void click(int x, int y, int button = 1);
    void wheel(int notches);
    void key(unsigned vk, bool shift = false);

private:
    std::vector<uintptr_t> windows_;
};

} // namespace qv::gui::test
