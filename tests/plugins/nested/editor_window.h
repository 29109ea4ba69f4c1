#pragma once
// The nested test plug-in's editor: a window of one colour made inside the
// host's window, of the system's own (an X window on a connection of its
// own, libX11 loaded only when asked for; a child window on Windows).

#include <cstdint>

class editor_window {
public:
    editor_window() = default;
    ~editor_window() { close(); }
    editor_window(const editor_window&) = delete;
    editor_window& operator=(const editor_window&) = delete;

    // rgb: 0xRRGGBB. Sizes below 1 make 20.
    bool open(uintptr_t parent, int width, int height, unsigned long rgb);
    void close();
    bool open() const { return window_ != 0; }

private:
    void* system_ = nullptr; // what the system's side keeps
    uintptr_t window_ = 0;
};
