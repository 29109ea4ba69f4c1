#pragma once
// Starts a program the way Windows hands a command line on: as UTF-16
// text (CreateProcessW), each argument quoted as CommandLineToArgvW splits
// it, and waits for it. Texts in UTF-8. No header of the system here.

#include <string>
#include <vector>

namespace qv::test {

// Its exit code; -1 when it could not start or did not end within a minute.
int run_with_wide_command_line(const std::string& program, const std::vector<std::string>& arguments);

} // namespace qv::test
