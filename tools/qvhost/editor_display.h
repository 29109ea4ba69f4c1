#pragma once
// The host's side of an effect's headless display (test_display_abi.h): a
// stand-in for the host's editor window that the effect draws into, input
// played there, the display's clock and the window's picture. UI thread.

#include "framework/vst2/test_display_abi.h"
#include "tools/qvhost/plugin_instance.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

class editor_display {
public:
    explicit editor_display(plugin_instance& plugin) : plugin_(plugin) {}
    // Stops a display that runs (the editor closes with it).
    ~editor_display();
    editor_display(const editor_display&) = delete;
    editor_display& operator=(const editor_display&) = delete;

    // A host window of width x height; false when the effect offers no such
    // display. fonts_file empty: the system's fonts.
    bool start(int width, int height, const std::string& fonts_file);
    bool running() const { return host_window_ != 0; }
    // For effEditOpen.
    void* host_window() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(host_window_)); }
    int width() const { return width_; }
    int height() const { return height_; }

    // One gesture, handled inside the effect before this returns.
    bool input(const qv::test_display::input_request& r);
    bool advance(uint32_t ms);
    // The host window's pixels, 0x00RRGGBB top row first; empty on failure.
    std::vector<uint32_t> picture();
    // Writes the picture as a PNG file; false when it cannot.
    bool write_png(const std::string& path);
    void stop();

private:
    VstIntPtr request(qv::test_display::request code, void* record);

    plugin_instance& plugin_;
    uint64_t host_window_ = 0;
    int width_ = 0, height_ = 0;
};

// The font configuration the build pins for pictures that match everywhere;
// empty when it is not where the build left it.
std::string pinned_fonts_file();

} // namespace qvhost
