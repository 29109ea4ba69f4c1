#pragma once
// The command line of qvpatch (main.cpp only calls this):
//   qvpatch DESCRIPTION.json PATCH-FILE [--load-embedded] [--modules FOLDER]
//   qvpatch plugin DESCRIPTION.json FOLDER [--name NAME] [--force] [--player FILE]
//                  [--load-embedded] [--modules FOLDER]
//   qvpatch --list-modules [--json] [--modules FOLDER] [FILE]
//   qvpatch trust PATCH-FILE
//   qvpatch --help
// args without the program name. Errors go to err as lines starting with
// "qvpatch: "; the answer is the exit code: 0 done, 1 failed, 2 bad command
// line. The caller installs the module binders first.

#include <iosfwd>
#include <string>
#include <vector>

namespace qv::patch {

int run_qvpatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qv::patch
