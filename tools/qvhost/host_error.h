#pragma once
// Failures of the host tool. Each carries the exit code the command line
// answers with, so scripts can tell a missing library from a refusing effect.

#include <stdexcept>
#include <string>

namespace qvhost {

enum class exit_code : int {
    ok = 0,
    failure = 1,    // bad input file, write error, an effect without outputs
    usage = 2,      // bad command line
    no_library = 3, // the library is missing or cannot be loaded
    no_entry = 4,   // neither VSTPluginMain nor main
    refused = 5,    // the entry point answered no effect
    editor_refused = 6, // the effect has no editor, or it refused to open
};

class host_error : public std::runtime_error {
public:
    host_error(exit_code code, const std::string& what) : std::runtime_error(what), code_(code) {}
    exit_code code() const { return code_; }

private:
    exit_code code_;
};

} // namespace qvhost
