#include "tools/common/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::tools {

namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

replacing_file::replacing_file(std::string path, int mode) : path_(std::move(path)) {
    if (path_.empty()) throw file_write_error("cannot write a file without a name");
    const std::string folder = folder_of(path_);
    if (!is_folder(folder)) {
        struct stat st;
        throw file_write_error("cannot write '" + path_ + "': " +
                               (::stat(folder.c_str(), &st) == 0 ? "'" + folder + "' is not a folder"
                                                                 : "the folder '" + folder + "' does not exist"));
    }
    if (is_folder(path_)) throw file_write_error("cannot write '" + path_ + "': it is a folder");
    temporary_ = path_ + ".tmp-" + std::to_string(::getpid());
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd_ < 0) fail(errno);
}

replacing_file::~replacing_file() {
    discard();
}

void replacing_file::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
}

void replacing_file::fail(int error) {
    discard();
    throw file_write_error("cannot write '" + path_ + "': " + std::strerror(error));
}

void replacing_file::write(const void* data, size_t size) {
    if (fd_ < 0) throw file_write_error("cannot write '" + path_ + "': the file is closed");
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void replacing_file::commit() {
    if (fd_ < 0) throw file_write_error("cannot write '" + path_ + "': the file is closed");
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw file_write_error("cannot write '" + path_ + "': " + std::strerror(error));
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throw file_write_error("cannot replace '" + path_ + "': " + std::strerror(error));
    }
}

void replace_file(const std::string& path, const void* data, size_t size) {
    replacing_file f(path);
    f.write(data, size);
    f.commit();
}

} // namespace qv::tools
