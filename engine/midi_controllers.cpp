/*
 * Holds the controller list text, turns it once into a table of 128 names, and packs two seven-bit
 * halves into one controller value. The table is built by whichever call comes first,
 * build_controller_names() or controller_name(), and is only read after that. The two setters each
 * keep the other's half, so the halves may arrive in either order.
 */
#include "engine/midi_controllers.h"

#include "framework/number_text.h"

#include <array>

// Items without "=n" take the previous number plus one, so adding or removing one shifts those
// after it up to the next "=n". An item's text must hold no comma or further "=", as both are
// separators.
const char* const controller_list_text =
    "<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3,4 - Foot pedal,5 - Portamento Time,6 - Data Entry "
    "Slider,7 - Volume,8 - Balance,9,10 - Pan,11 - Expression,12 - Effect 1 Control,13 - Effect 2 "
    "Control,14,15,16 - General Purpose Slider,17 - General Purpose Slider,18 - General Purpose Slider,19 - "
    "General Purpose Slider,20,21,22,23,24,25,26,27,28,29,30,31,32,33 - Mod Wheel LSB=33,34 - Breath LSB,35 "
    "- "
    "LSB,36 - Foot LSB,37 - Portamento Time LSB,38 - Data Entry Slider LSB,39 - Volume LSB,40 - Balance "
    "LSB,41,42 - Pan LSB=42,43 - Expression LSB,44 - Effect 1 LSB,45 - Effect 2 LSB,46,47,48 - General "
    "Purpose "
    "LSB=48,49 - General Purpose LSB,50 - General Purpose LSB,51 - General Purpose "
    "LSB,52,53,54,55,56,57,58,59,60,61,62,63,64 - Hold Pedal=64,65 - Portamento,66 - Sustenuto,67 - Soft "
    "pedal,68 - Legato,69 - Hold 2 Pedal,70 - Sound Variation,71 - Sound Timbre,72 - Release Time,73 - "
    "Attack "
    "Time,74 - Sound Brightness,75 - Sound Control,76 - Sound Control,77 - Sound Control,78 - Sound "
    "Control,79 - Sound Control,80 - General Purpose button,81 - General Purpose button,82 - General Purpose "
    "button,83 - General Purpose button,84,85,86,87,88,89,90,91 - Effects Level,92 - Tremelo Level,93 - "
    "Chorus "
    "Level,94 - Celeste level,95 - phaser level,96 - Data button Increment,97 - data button decrement,98/99 "
    "- "
    "NRPN=99,100/101 - "
    "RPN=101,102=102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120 - "
    "All sound off,121 - All controllers off,122 - local keybord on/off,123 - All notes off,124 - Omni "
    "Off,125 - "
    "Omni on,126 - Monophonic,127 - Polyphonic";

namespace {

using name_table = std::array<CString, 128>;

name_table make_names() {
    name_table names;
    // Numbers without an item keep this padded default, such as " 98"; an item that is a bare
    // number, such as "3", replaces it with unpadded text.
    for (int i = 0; i < 128; ++i) names[static_cast<size_t>(i)] = CString::Formatted("%3d", i);
    const CString list(controller_list_text);
    int32_t number = -1;
    int start = 0;
    // The last item has no comma, so the text's length stands in for one; start then passes the
    // length and the loop ends.
    while (start <= list.GetLength()) {
        int comma = list.Find(',', start);
        if (comma < 0) comma = list.GetLength();
        CString item = list.Mid(start, comma - start);
        start = comma + 1;
        const int eq = item.Find('=');
        CString name = item;
        if (eq > 0) {
            name = item.Left(eq);
            number = qv::parse_long32(item.Mid(eq + 1).c_str());
        } else {
            ++number;
        }
        name.Trim();
        if (number >= 0 && number < 128) names[static_cast<size_t>(number)] = name;
    }
    return names;
}

const name_table& names() {
    // A function-local static is initialised once even when several threads arrive together, and
    // the references handed out stay valid until static destruction.
    static const name_table table = make_names();
    return table;
}

} // namespace

void build_controller_names() {
    (void)names();
}

const CString& controller_name(int controller) {
    return names()[static_cast<size_t>(controller & 0x7F)];
}

int16_t* set_controller_lsb(int16_t& value, int lsb) {
    // Keeps bits 7 to 13 and clears the two above them: 128 with lsb 5 becomes 133.
    value = static_cast<int16_t>((value & 0x3F80) | (lsb & 0x7F));
    return &value;
}

int16_t* set_controller_msb(int16_t& value, int msb) {
    value = static_cast<int16_t>((msb << 7) | (value & 0x7F));
    return &value;
}

float controller_value_to_float(int16_t value) {
    // A high half of 64 with a zero low half is 8192, which gives about 0.504.
    return static_cast<float>(value) / 16256.0f;
}
