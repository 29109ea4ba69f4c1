/*
 * Carries out file work on descriptors and native names through single POSIX calls.
 * open_descriptor yields the descriptor that the read, write, seek and sync functions take, until
 * close_descriptor or the stream from read_stream_of ends it. Nothing is remembered here, and
 * errno is left as the failing call set it.
 */
#include "framework/os_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

void of_status_from(const struct stat& st, file_status& status) {
    status.regular = S_ISREG(st.st_mode);
    status.directory = S_ISDIR(st.st_mode);
    status.size = static_cast<uint64_t>(st.st_size);
    status.device = static_cast<uint64_t>(st.st_dev);
    status.inode = static_cast<uint64_t>(st.st_ino);
    status.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace

int open_descriptor(const CString& native, unsigned flags, int permissions) {
    // Close-on-exec is set by the open itself, so no other thread can start a child in between
    // that inherits the descriptor. O_NOCTTY keeps an opened terminal from becoming the
    // controlling one.
    int oflags = O_CLOEXEC | O_NOCTTY;
    const unsigned access = flags & open_read_write;
    oflags |= access == open_read_write ? O_RDWR : access == open_write ? O_WRONLY : O_RDONLY;
    if (flags & open_create) oflags |= O_CREAT;
    if (flags & open_truncate) oflags |= O_TRUNC;
    if (flags & open_exclusive) oflags |= O_EXCL;
    if (flags & open_no_follow) oflags |= O_NOFOLLOW;
    if (flags & open_no_block) oflags |= O_NONBLOCK;
    if (flags & open_append) oflags |= O_APPEND;
    int fd;
    do {
        // permissions matter only when the call creates the file, and the process's umask still
        // narrows them.
        fd = ::open(native.c_str(), oflags, static_cast<mode_t>(permissions));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads the flags first so that the others, such as O_APPEND, stay set.
void set_blocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool status_of(const CString& native, file_status& status) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return false;
    of_status_from(st, status);
    return true;
}

bool status_of(int fd, file_status& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    of_status_from(st, status);
    return true;
}

// Only an interrupted call is repeated; a short count goes back to the caller, who must loop for
// the rest.
ptrdiff_t read_descriptor(int fd, void* into, size_t count) {
    ptrdiff_t n;
    do {
        n = ::read(fd, into, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Leaves the descriptor's own file position where it was.
ptrdiff_t read_descriptor_at(int fd, uint64_t offset, void* into, size_t count) {
    ptrdiff_t n;
    do {
        n = ::pread(fd, into, count, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

ptrdiff_t write_descriptor(int fd, const void* from, size_t count) {
    ptrdiff_t n;
    do {
        n = ::write(fd, from, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t seek_descriptor(int fd, int64_t offset, int whence) {
    return static_cast<int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}

bool sync_descriptor(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Not retried on EINTR: Linux has released the number by then, and another thread may already own
// it.
int close_descriptor(int fd) {
    return ::close(fd);
}

// When this answers null, the descriptor is still the caller's to close.
std::FILE* read_stream_of(int fd) {
    return ::fdopen(fd, "rb");
}

bool rename_native(const CString& from, const CString& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_native(const CString& path) {
    return ::unlink(path.c_str()) == 0;
}

} // namespace qv
