#include "hosting/temporary_library_copy.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> copies_made{0};

bool copy_bytes(int from, int to) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

} // namespace

CString temporary_library_copy::make(const CString& source, const CString& folder, CString* why) {
    CString base = source.Mid(source.ReverseFind('/') + 1);
    if (base.ReverseFind('.') > 0) base = base.Left(base.ReverseFind('.'));
    CString dir = folder;
    if (dir.IsEmpty() || dir[dir.GetLength() - 1] != '/') dir += '/';

    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
        if (why) *why = std::strerror(errno);
        return {};
    }
    CString path;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        path = CString::Formatted("%s%s.%ld.%u.tmp", dir.c_str(), base.c_str(), static_cast<long>(::getpid()),
                                  copies_made.fetch_add(1));
        out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        if (why) *why = CString("no copy in the module folder: ") + std::strerror(errno);
        ::close(in);
        return {};
    }
    const bool copied = copy_bytes(in, out);
    const int saved = errno;
    ::close(in);
    if (::close(out) != 0 || !copied) {
        ::unlink(path.c_str());
        if (why) *why = CString("no copy in the module folder: ") + std::strerror(copied ? errno : saved);
        return {};
    }
    return path;
}
