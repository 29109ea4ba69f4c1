#pragma once
// The script of qvhost's editor command: one step a line, "#" starts a
// comment (except on a char line, which types it), points in the host
// window's client coordinates:
//   click X Y [left|right|middle]   a press and release
//   drag X1 Y1 X2 Y2 [STEPS]        the left button held from one point to the other
//   key NAME                        a key pressed and let go: a letter, a digit,
//                                   or Return, Tab, Escape, Space, Backspace,
//                                   Delete, Left, Right, Up, Down, Home, End,
//                                   PageUp, PageDown, F1 to F12
//   char TEXT                       the characters of the rest of the line
//   wheel X Y NOTCHES               the wheel, positive away from the user
//   idle N                          N idle calls, 10 ms of the display's clock each
//   wait MS                         MS of the display's clock, with idle calls
//   snapshot FILE                   the editor's picture as a PNG file
//   render SECONDS                  audio rendered for that long, then its level
//   play SECONDS                    the same, going on from the last play with the
//                                   effect resumed and its transport running

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qvhost {

struct editor_step {
    enum kind_t { click, drag, key, chars, wheel, idle, wait, snapshot, render, play };
    kind_t kind = idle;
    int line = 0;
    int x = 0, y = 0, to_x = 0, to_y = 0;
    int button = 1;
    int count = 0;          // drag steps, wheel notches, idle calls, wait ms
    uint32_t key_code = 0;  // key: a virtual-key code
    uint32_t character = 0; // key: what it types, if anything
    std::string text;       // chars, snapshot
    double seconds = 0;     // render, play
};

// Throws host_error (usage) naming the file and line of a mistake.
std::vector<editor_step> parse_editor_script(std::istream& in, const std::string& name);

} // namespace qvhost
