#pragma once
// The steppers' move through a list: from the value cur to the next or the
// previous entry's value, at the ends staying (or, with wrap, going round).
// A value the list lacks steps to its first entry (up) or last (down); a
// repeated value steps from its first occurrence. A list without entries
// gives no move. Any thread.

#include "framework/CString.h"

#include <optional>

std::optional<int> list_step(const CString& list, int cur, bool up, bool wrap);
