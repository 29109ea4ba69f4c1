#pragma once
// Splits a command line into arguments by the usual Windows rules, since
// command texts in patches are written that way:
// - arguments are separated by spaces and tabs outside double quotes;
// - the first argument (the program) ends at a blank outside quotes, and its
//   quotes are dropped; backslashes in it are plain characters;
// - later arguments: 2n backslashes before a quote give n backslashes and the
//   quote opens or closes a quoted part; 2n+1 give n backslashes and a
//   literal quote; other backslashes are plain; inside a quoted part "" gives
//   a literal quote; an unclosed quote runs to the end.
// Leading blanks are skipped, so a blank text gives no arguments.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string> split_command_line(std::string_view text);

} // namespace qv
