/*
 * Runs one headless display on behalf of one effect and turns request records into calls on it. A
 * start request creates the display and a host window and notes the owner in the shared
 * display_state. From then on handle_request serves input, time, picture and stop requests for
 * that owner and answers 0 to others. A stop request or release closes the editor, stops the
 * window layer and clears the state, so that a later start is accepted again.
 */
#include "shell/test_display_service.h"

#include "framework/gui/font_system.h"
#include "framework/gui/headless_backend.h"
#include "framework/gui/window_manager.h"
#include "framework/vst2/AEffEditor.h"
#include "framework/vst2/test_display_abi.h"

#include <algorithm>
#include <cstring>

namespace qv::test_display {

namespace {

// A null display means that none is running; the other fields count only while it is set.
struct display_state {
    const void* owner = nullptr;
    gui::headless_backend* display = nullptr;
    native_window host = 0;
    CSize size;
};

display_state& state() {
    static display_state s;
    return s;
}

constexpr int max_side = 16384;
// Room around the host's window for menus and lists that open beyond it.
const CSize least_screen{1024, 768};

VstIntPtr start_display(const void* owner, start_request& r) {
    display_state& s = state();
    if (s.display || gui::started()) return 0;
    if (r.width < 1 || r.height < 1 || r.width > max_side || r.height > max_side) return 0;
    gui::set_fontconfig_file(r.fonts_file ? CString(r.fonts_file) : CString());
    // The screen may be larger than the host's window, which keeps the size asked for: a request
    // of 300 by 900 gets a screen of 1024 by 900.
    s.display = gui::start_headless(CSize(std::max(least_screen.cx, r.width), std::max(least_screen.cy, r.height)));
    if (!s.display) return 0;
    s.owner = owner;
    s.size = CSize(r.width, r.height);
    s.host = s.display->make_host_window(CRect(CPoint(), s.size));
    r.host_window = s.host;
    return 1;
}

void play(gui::headless_backend& d, const input_request& r) {
    const CPoint at(r.x, r.y); // the host's window lies at the screen's origin
    switch (r.kind) {
    case input_request::move: d.move_to(at); break;
    // The pointer moves first, so that the button goes down at the requested place.
    case input_request::press: d.move_to(at), d.press(r.button); break;
    case input_request::release: d.move_to(at), d.release(r.button); break;
    case input_request::click: d.click(at, r.button); break;
    // The step count is held to 1..1000: 0 becomes 1 and 5000 becomes 1000.
    case input_request::drag: d.drag(at, CPoint(r.to_x, r.to_y), std::clamp(r.steps, 1, 1000)); break;
    case input_request::wheel: d.wheel(at, r.notches); break;
    case input_request::key_down: d.key_down(r.key); break;
    case input_request::key_up: d.key_up(r.key); break;
    case input_request::key_press: d.key_press(r.key, r.character); break;
    case input_request::type:
        if (r.text) d.type(r.text);
        break;
    }
}

VstIntPtr copy_picture(const display_state& s, picture_request& r) {
    // The size must match the one given at start exactly, and pixels needs room for width times
    // height entries. Rows follow each other without padding: at width 300, the pixel at x 5, y 2
    // goes to index 605.
    if (r.width != s.size.cx || r.height != s.size.cy || !r.pixels) return 0;
    const CBitmap screen = s.display->snapshot_screen();
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) r.pixels[size_t(y) * size_t(r.width) + size_t(x)] = screen.GetPixel(x, y);
    return 1;
}

void stop_display(AEffEditor* editor) {
    display_state& s = state();
    if (editor) editor->close();
    gui::stop();
    // With display null again, a release after a stop request does nothing.
    s = display_state{};
}

} // namespace

VstIntPtr handle_request(const void* owner, AEffEditor* editor, VstIntPtr request, void* record) {
    display_state& s = state();
    // Handled ahead of the owner test, since there is no owner before the first start.
    if (request == start) return record ? start_display(owner, *static_cast<start_request*>(record)) : 0;
    if (!s.display || s.owner != owner) return 0;
    switch (request) {
    case input:
        if (!record) return 0;
        play(*s.display, *static_cast<const input_request*>(record));
        return 1;
    case advance:
        if (!record) return 0;
        s.display->advance(static_cast<const advance_request*>(record)->ms);
        return 1;
    case picture: return record ? copy_picture(s, *static_cast<picture_request*>(record)) : 0;
    case stop: stop_display(editor); return 1;
    default: return 0;
    }
}

void release(const void* owner, AEffEditor* editor) {
    // Other effects go without disturbing the display of the one that started it.
    if (state().display && state().owner == owner) stop_display(editor);
}

} // namespace qv::test_display
