#pragma once
// The shared MIDI controller vocabulary: the controller list text (the list
// of every pin that selects a controller number, and of MIDI learn), the
// table of controller names built from it, and the helpers that assemble
// 14-bit controller values seven bits at a time (RPN and NRPN numbers, data
// entry, automation values).

#include "framework/CString.h"

#include <cstdint>

// Enum list: "<none>" = -1, then one item per controller number; 98 and 100
// have no item of their own ("98/99 - NRPN" is 99, "100/101 - RPN" is 101).
extern const char* const controller_list_text;

// Fills the process-wide name table once: "%3d" of each number, then the
// names of the list's items. Any thread; later calls do nothing.
void build_controller_names();
// The name of a controller (0 to 127; other numbers are masked to 7 bits);
// builds the table on first use.
const CString& controller_name(int controller);

// value = high seven bits of value, plus lsb in the low seven bits; bits
// of lsb above the seventh are dropped so the high part stays intact.
// Answers the variable's address.
int16_t* set_controller_lsb(int16_t& value, int lsb);
// value = msb << 7, plus the low seven bits of value.
int16_t* set_controller_msb(int16_t& value, int msb);
// value / 16256 (16256 = 127 x 128 gives 1.0; 16383 about 1.0079).
float controller_value_to_float(int16_t value);
