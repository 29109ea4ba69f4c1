#include "framework/replacing_file.h"

#include "framework/os.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

bool rf_write_all(int fd, const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool rf_read_all(int fd, uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

CString rf_random_suffix() {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = (static_cast<uint64_t>(::getpid()) << 32) ^ current_thread_id() ^ static_cast<uint64_t>(tick_count_ms());
    return CString::Formatted(".%016llx.tmp", static_cast<unsigned long long>(r));
}

} // namespace

bool file_holds(const CString& path, const uint8_t* data, size_t size) {
    const int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == size;
    if (same) {
        std::vector<uint8_t> bytes(size);
        same = rf_read_all(fd, bytes.data(), size) && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
    }
    ::close(fd);
    return same;
}

CString replace_file(const CString& path, const uint8_t* data, size_t size) {
    const CString target = native_path(path);
    CString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + rf_random_suffix();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return std::strerror(errno);
    const bool written = rf_write_all(fd, data, size);
    const int saved = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return std::strerror(written ? errno : saved);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int failed = errno;
        ::unlink(temporary.c_str());
        return std::strerror(failed);
    }
    return CString();
}

} // namespace qv
