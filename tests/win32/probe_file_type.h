#pragma once
// A file type of the tests' own (".qvprobe"), whose
// verbs "open" (its default) and "print" start the shell probe program
// (shell_probe.cpp) with a record file: each start the shell makes appends
// the verb, the file and the show command there. Removed when destroyed.
// No header of the system here.

#include <string>
#include <vector>

namespace qv::test {

class probe_file_type {
public:
    // Paths in this system's form.
    probe_file_type(const std::string& probe_program, const std::string& record);
    ~probe_file_type();
    probe_file_type(const probe_file_type&) = delete;
    probe_file_type& operator=(const probe_file_type&) = delete;

    bool registered() const { return registered_; }
    // The record's lines, waiting up to timeout_ms for at least `lines`.
    std::vector<std::string> starts(size_t lines, int timeout_ms) const;

    static constexpr const char* extension = ".qvprobe";

private:
    std::string record_;
    bool registered_ = false;
};

} // namespace qv::test
