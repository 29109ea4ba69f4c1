#pragma once
// The arguments a program was started with, after its own name, in UTF-8
// as the rest of the system takes texts. On Windows main's argv holds them
// in the ANSI code page, which loses every character outside it: there
// they come from the system's UTF-16 command line instead, split by its
// own rules (CommandLineToArgvW). Elsewhere argv as it is. Main thread.

#include <string>
#include <vector>

namespace qv {

std::vector<std::string> program_arguments(int argc, char** argv);

} // namespace qv
