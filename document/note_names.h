#pragma once
// Note names of the pattern sequencer's "Note" setting: 0..127, -1 for
// none. Any thread.

#include "framework/CString.h"

// "***" for a negative note; else the name of n mod 12 (C, C#, .. B) and
// "%d" of n / 12, so 60 is "C5".
CString note_to_text(int note);
// Upper-cased; the letter gives the semitone (C 0, D 2, E 4, F 5, G 7, A 9,
// B 11, anything else none), a "#" after it one more, the rest the octave.
// No semitone gives -1; otherwise semitone + 12 x octave, at most 127, and
// -1 for anything at or below -1.
int text_to_note(const CString& text);
