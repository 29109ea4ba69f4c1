#pragma once
// An extension of our own through which a host tool shows an effect's
// editor on a headless display inside the effect's library: the host asks
// for the display and a stand-in for its window, opens the editor into it
// as into any window, plays input, lets time pass and reads back the
// picture. qvhost's editor command and its validator use it; an effect
// that does not know it answers 0 to every request, and then a host needs
// a display of its own.
//
// The request: effVendorSpecific, index test_display_index, value one of
// the codes below, ptr the request's record. The answer is 1 when done, 0
// when refused. The display serves the thread that starts it: every request,
// and the editor's calls, on that thread.

#include "framework/vst2/vst2_abi.h"

#include <cstdint>

namespace qv::test_display {

constexpr VstInt32 test_display_index = vst_fourcc('Q', 'v', 'T', 'd');

enum request : VstIntPtr {
    start = 1,   // start_request: the display and the host's window
    input = 2,   // input_request: one gesture, handled at once
    advance = 3, // advance_request: the display's clock moves on
    picture = 4, // picture_request: what the host's window shows
    stop = 5,    // no record: the editor closes and the display goes
};

// Refused while a display of another kind runs. fonts_file (may be null or
// empty: the system's fonts) names the font configuration the display
// draws text with. The answer is the host window's handle for effEditOpen.
struct start_request {
    int32_t width = 0, height = 0; // the host's window, 1 to 16384
    const char* fonts_file = nullptr;
    uint64_t host_window = 0; // out
};

// Points in the host window's client coordinates.
struct input_request {
    enum kind_t : int32_t { move, press, release, click, drag, wheel, key_down, key_up, key_press, type };
    int32_t kind = move;
    int32_t x = 0, y = 0;
    int32_t to_x = 0, to_y = 0; // drag
    int32_t steps = 4;          // drag: moves on the way
    int32_t button = 1;         // 1 left, 2 right, 3 middle
    int32_t notches = 0;        // wheel: positive away from the user
    uint32_t key = 0;           // a virtual-key code
    uint32_t character = 0;     // key_press: the character the key types, if any
    const char* text = nullptr; // type: UTF-8 characters
};

struct advance_request {
    uint32_t ms = 0;
};

// The host window's area, 0x00RRGGBB top row first, into width x height
// pixels the caller provides (the window's size).
struct picture_request {
    int32_t width = 0, height = 0;
    uint32_t* pixels = nullptr;
};

} // namespace qv::test_display
