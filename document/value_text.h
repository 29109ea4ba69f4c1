#pragma once
// Value texts as numbers, for the document side.

#include "framework/CString.h"

// The text read as a number (C locale, leading blanks skipped). Texts that
// read as infinity or not-a-number give 0, like texts that hold no number:
// such values would poison every comparison and range they reach.
double text_to_finite_double(const CString& text);
