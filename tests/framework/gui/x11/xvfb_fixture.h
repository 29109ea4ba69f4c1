#pragma once
// Tests on a real X display: an X server of the test's own, started on a
// free display number and stopped with the test, and a second connection
// that plays the host (its windows, synthetic input through XTest, reading
// back what the screen shows, and counting what a client holds). A test
// skips when no server starts. No X header leaks out of here.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::gui::test {

// Starts the server and points DISPLAY at it; false when there is no Xvfb.
// Stops it and puts DISPLAY back when destroyed.
class xvfb_server {
public:
    xvfb_server() = default;
    ~xvfb_server();
    // glx: with the GLX extension (real plug-ins' editors draw with OpenGL).
    bool start(bool glx = false);
    const std::string& display() const { return display_; }

private:
    int pid_ = 0;
    std::string display_;
    std::string old_display_;
    bool had_display_ = false;
};

// Pixels 0x00RRGGBB, row by row.
struct x_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class x_host {
public:
    x_host();
    ~x_host();
    bool ok() const { return display_ != nullptr; }

    // A mapped top-level window filled with one colour, as a host's. Unsent,
    // it stays in this connection's buffer until the next flush or sync, as
    // a window does that a host hands over before its connection sent it.
    unsigned long make_window(int x, int y, int w, int h, uint32_t rgb = 0x404040, bool sent = true);
    void destroy_window(unsigned long w);
    // What the screen shows of a window (children included) or of the
    // whole screen, at window coordinates.
    x_picture read(unsigned long window, int x, int y, int w, int h);
    x_picture read_screen(int x, int y, int w, int h);
    int children_of(unsigned long window);
    bool window_exists(unsigned long window);

    // Input as a user makes it, at screen coordinates.
    void move(int x, int y);
    void click(int x, int y, int button = 1);
    void button(int button, bool down);
    void key(unsigned long keysym, bool shift = false);
    // Holds a key down long enough for the server to repeat it.
    void hold_key(unsigned long keysym, int ms);
    void sync();
    void flush();
    // The keyboard focus to a window, as a window manager gives it to the
    // host's window it activates.
    void focus(unsigned long window);

    // Resources the server holds for the client that owns a window: all of
    // them, and pixmaps alone; -1 when the X-Resource extension is missing.
    long client_resources(unsigned long any_window_of_client);
    long client_pixmaps(unsigned long any_window_of_client);

private:
    void* display_ = nullptr;
};

// The process's open descriptors and the shared-memory segments it made.
int open_descriptors();
int shared_memory_segments();

} // namespace qv::gui::test
