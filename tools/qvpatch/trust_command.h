#pragma once
// qvpatch trust PATCH-FILE: puts the SHA-256 of the file's bytes on the
// user's list of trusted patches (framework/trusted_patches.h), so that the
// plug-in lets that patch, unchanged, run its module libraries and commands.
// Answers the exit code: 0 done, 1 failed, 2 bad command line.

#include <iosfwd>
#include <string>
#include <vector>

namespace qv::patch {

// args: the command's own arguments (after "trust").
int trust_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qv::patch
