/*
 * Writes output under a temporary name and renames it over the target at the end. The constructor
 * checks the folder and opens the temporary, write fills it, and commit syncs, closes and renames.
 * fd_ carries the state between them: it is non-negative only while the temporary is open, and
 * after commit or a failure both write and commit throw.
 */
#include "tools/common/replacing_file.h"

#include "framework/os.h"
#include "framework/os_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv::tools {

namespace {

// Gives "out" for "out/a.bin", "." for "a.bin" and "/" for "/a.bin".
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of(qv::native_separator == '/' ? "/" : "/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool exists(const std::string& path) {
    qv::file_status st;
    return qv::status_of(CString(path), st);
}

bool is_folder(const std::string& path) {
    qv::file_status st;
    return qv::status_of(CString(path), st) && st.directory;
}

} // namespace

replacing_file::replacing_file(std::string path, int mode) : path_(std::move(path)) {
    if (path_.empty()) throw file_write_error("cannot write a file without a name");
    const std::string folder = folder_of(path_);
    if (!is_folder(folder)) {
        throw file_write_error("cannot write '" + path_ + "': " +
                               (exists(folder) ? "'" + folder + "' is not a folder"
                                               : "the folder '" + folder + "' does not exist"));
    }
    if (is_folder(path_)) throw file_write_error("cannot write '" + path_ + "': it is a folder");
    temporary_ = path_ + ".tmp-" + std::to_string(qv::current_process_id());
    fd_ = qv::open_descriptor(CString(temporary_), qv::open_write | qv::open_create | qv::open_truncate, mode);
    if (fd_ < 0) fail(errno);
}

replacing_file::~replacing_file() {
    discard();
}

void replacing_file::discard() {
    if (fd_ < 0) return;
    qv::close_descriptor(fd_);
    fd_ = -1;
    qv::remove_native(CString(temporary_));
}

// Takes the error by value because the calls in discard may change errno.
void replacing_file::fail(int error) {
    discard();
    throw file_write_error("cannot write '" + path_ + "': " + std::strerror(error));
}

void replacing_file::write(const void* data, size_t size) {
    if (fd_ < 0) throw file_write_error("cannot write '" + path_ + "': the file is closed");
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ptrdiff_t n = qv::write_descriptor(fd_, p, size);
        // A short write just loops: if 4 of 10 bytes go out, 6 remain. Zero progress sets no
        // errno, so it is reported as a full disk.
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void replacing_file::commit() {
    if (fd_ < 0) throw file_write_error("cannot write '" + path_ + "': the file is closed");
    // Synced before the rename, so the target's name does not come to stand for data still
    // unwritten.
    if (!qv::sync_descriptor(fd_)) fail(errno);
    const int fd = fd_;
    // Cleared first so that the destructor cannot close the descriptor twice; discard then does
    // nothing, so the failure paths below remove the temporary themselves.
    fd_ = -1;
    if (qv::close_descriptor(fd) != 0) {
        const int error = errno;
        qv::remove_native(CString(temporary_));
        throw file_write_error("cannot write '" + path_ + "': " + std::strerror(error));
    }
    if (!qv::rename_native(CString(temporary_), CString(path_))) {
        const int error = errno;
        qv::remove_native(CString(temporary_));
        throw file_write_error("cannot replace '" + path_ + "': " + std::strerror(error));
    }
}

void replace_file(const std::string& path, const void* data, size_t size) {
    replacing_file f(path);
    f.write(data, size);
    f.commit();
}

} // namespace qv::tools
