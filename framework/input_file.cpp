#include "framework/input_file.h"

#include "framework/os.h"
#include "framework/os_files.h"

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

file_refusal::reason reason_of(int err) {
    return err == ENOENT || err == ENOTDIR ? file_refusal::missing : file_refusal::unreadable;
}

// Callers may still read errno for the system's reason: it is kept.
void refuse(file_refusal* r, file_refusal::reason why, const CString& path, int err = 0) {
    if (r) {
        r->why = why;
        r->path = path;
        r->detail = why == file_refusal::unreadable && err ? CString(std::strerror(err)) : CString();
    }
    errno = err;
}

} // namespace

// The path as the running system writes it: the document form a reader
// was given reads as the file the system was asked for.
CString file_refusal::text() const {
    const CString shown = native_path(path);
    switch (why) {
    case none: return CString();
    case missing: return shown + ": no such file";
    case not_regular: return shown + ": not a regular file";
    case unreadable: return shown + ": cannot be read" + (detail.IsEmpty() ? CString() : " (" + detail + ")");
    case too_large:
    case unusable: break;
    }
    return shown + ": " + detail;
}

CString file_refusal::text_for(const CString& name) const {
    const CString t = text();
    const int shown = native_path(path).GetLength();
    return path == name && t.GetLength() > shown + 2 ? t.Mid(shown + 2) : t;
}

file_refusal file_refusal::too_large_file(const CString& path, uint64_t size, uint64_t limit) {
    return {too_large, path,
            CString::Formatted("%llu bytes, above the limit of %llu bytes", static_cast<unsigned long long>(size),
                               static_cast<unsigned long long>(limit))};
}

file_refusal file_refusal::unusable_file(const CString& path, const CString& what) {
    return {unusable, path, what};
}

file_refusal::reason probe_input(const CString& path) {
    if (path.IsEmpty()) return file_refusal::missing;
    file_status st;
    if (status_of(native_path(path), st)) return st.regular ? file_refusal::none : file_refusal::not_regular;
    // Another error (a folder we may not search): opening will tell.
    return reason_of(errno) == file_refusal::missing ? file_refusal::missing : file_refusal::none;
}

int open_input(const CString& path, file_refusal* refusal, uint64_t* size) {
    if (path.IsEmpty() || path.view().find('\0') != std::string_view::npos) {
        refuse(refusal, file_refusal::missing, path);
        return -1;
    }
    const CString native = native_path(path);
    // The name first, so a FIFO or a device is never opened at all.
    file_status st;
    if (status_of(native, st) && !st.regular) {
        refuse(refusal, file_refusal::not_regular, path);
        return -1;
    }
    const int fd = open_descriptor(native, open_read | open_no_block);
    if (fd < 0) {
        const int err = errno;
        refuse(refusal, reason_of(err), path, err);
        return -1;
    }
    // What was opened decides: the name may have been swapped meanwhile.
    const bool seen = status_of(fd, st);
    const int err = errno;
    if (!seen || !st.regular) {
        close_descriptor(fd);
        refuse(refusal, seen ? file_refusal::not_regular : file_refusal::unreadable, path, err);
        return -1;
    }
    set_blocking(fd);
    if (size) *size = st.size;
    if (refusal) *refusal = file_refusal{};
    return fd;
}

bool input_file_exists(const CString& path) {
    const int fd = open_input(path);
    if (fd < 0) return false;
    close_descriptor(fd);
    return true;
}

std::FILE* open_input_stream(const CString& path, file_refusal* refusal, uint64_t* size) {
    const int fd = open_input(path, refusal, size);
    if (fd < 0) return nullptr;
    std::FILE* f = read_stream_of(fd);
    if (!f) {
        const int err = errno;
        close_descriptor(fd);
        refuse(refusal, file_refusal::unreadable, path, err);
    }
    return f;
}

} // namespace qv
