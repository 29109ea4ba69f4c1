#pragma once
// An output file that replaces its target only when it is complete: the
// bytes go to a temporary file beside the target, which commit() flushes to
// disk and renames over it. A writer that fails or is interrupted half way
// leaves the old file as it was; a failure removes the temporary.
//
// Failures throw file_write_error, whose text names the target and the
// system's reason ("the folder 'x' does not exist" when the target's
// folder is missing).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::tools {

class file_write_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class replacing_file {
public:
    // The file gets `mode` (less the process's umask).
    explicit replacing_file(std::string path, int mode = 0644);
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;
    // Without commit() the temporary goes and the target stays.
    ~replacing_file();

    void write(const void* data, size_t size);
    void commit();
    const std::string& path() const { return path_; }
    const std::string& temporary_path() const { return temporary_; }

private:
    [[noreturn]] void fail(int error);
    void discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

// The whole file at once.
void replace_file(const std::string& path, const void* data, size_t size);
inline void replace_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    replace_file(path, bytes.data(), bytes.size());
}

} // namespace qv::tools
