#pragma once
// Command lines for CreateProcessW, written so that the C runtime and
// CommandLineToArgvW split them back into the same arguments. Only Windows
// sources include it. Any thread.

#include <string>

namespace qv::win32 {

// Appends one argument, after a blank when the line holds some already:
// quoted when it is empty or holds blanks or quotes, backslashes doubled
// before a quote.
void append_quoted_argument(std::wstring& line, const std::wstring& argument);

} // namespace qv::win32
