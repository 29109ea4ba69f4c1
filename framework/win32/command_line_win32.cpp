/*
 * Builds up a command line one argument at a time, holding back each run of backslashes until the
 * next character shows how to escape it.
 */
#include "framework/win32/command_line_win32.h"

namespace qv::win32 {

void append_quoted_argument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five: four for the pair, one for the quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace qv::win32
