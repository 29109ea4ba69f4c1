#pragma once
// One console line of the monitor modules, formatted into a fixed buffer and
// sent to the module's console as one "prnt" message: whole, or dropped
// whole when the DSP-to-UI ring has no room. Nothing allocates, so lines
// are built on the audio thread.

#include "framework/c_format.h"

#include <cstdint>

class ug_base;

class monitor_line {
public:
    static constexpr int capacity = 200;

    // Appends printf-style text in the C locale; text past the capacity is
    // cut off.
    monitor_line& add(const char* fmt, ...) QV_PRINTF_FORMAT(2, 3);
    // Appends at most max_chars bytes of text.
    monitor_line& add_text(const char* text, int max_chars);

    const char* text() const { return text_; }
    int length() const { return length_; }

    // The line as "prnt" to the module's console. False when it was dropped
    // (no engine or ring, or the ring is full).
    bool send(ug_base& module) const;

private:
    char text_[capacity + 1] = {};
    int length_ = 0;
};
