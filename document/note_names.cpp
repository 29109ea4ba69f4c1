/*
 * Converts between note numbers and names, with 12 notes to an octave and octave 0 starting at
 * note 0.
 */
#include "document/note_names.h"

#include "framework/number_text.h"

#include <cctype>
#include <cstdint>

CString note_to_text(int note) {
    // Indexed by semitone, in step with the numbers in text_to_note.
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0) return "***";
    return CString::Formatted("%s%d", names[note % 12], note / 12);
}

int text_to_note(const CString& text) {
    if (text.IsEmpty()) return -1;
    int semitone;
    // The cast matters: toupper is undefined for negative char values.
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
    case 'C':
        semitone = 0;
        break;
    case 'D':
        semitone = 2;
        break;
    case 'E':
        semitone = 4;
        break;
    case 'F':
        semitone = 5;
        break;
    case 'G':
        semitone = 7;
        break;
    case 'A':
        semitone = 9;
        break;
    case 'B':
        semitone = 11;
        break;
    default:
        return -1;
    }
    int rest = 1;
    if (text.GetLength() > 1 && text[1] == '#') {
        // May reach 12, which carries into the next octave: "B#4" is 12 + 48 = 60, the same as
        // "C5".
        ++semitone;
        rest = 2;
    }
    // In 64 bits: 12 x a saturated 32-bit octave cannot overflow.
    const int64_t n = semitone + 12 * static_cast<int64_t>(qv::parse_long32(text.c_str() + rest));
    if (n > 127) return 127;
    return n <= -1 ? -1 : static_cast<int>(n);
}
