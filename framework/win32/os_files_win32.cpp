/*
 * Gives the framework descriptor-style file access on top of Win32. A name is opened with
 * CreateFileW and the handle is wrapped in a C runtime descriptor; reading, writing, seeking and
 * closing then use the runtime, while status, positioned reads and flushing take the handle back
 * out of the descriptor. Failures are told through errno, set by the runtime or translated from
 * GetLastError by the win32 helpers. Both forms of status_of end in the same function, so a name
 * and a descriptor are judged alike.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "framework/os_files.h"
#include "framework/win32/win32_text.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <string_view>

namespace qv {

namespace {

// Exclusive beats truncate, and counts only together with create: create with truncate gives
// CREATE_ALWAYS, create alone OPEN_ALWAYS, exclusive without create just OPEN_EXISTING.
// TRUNCATE_EXISTING needs write access, so truncating goes with a writing mode.
DWORD of_disposition(unsigned flags) {
    if (flags & open_create) {
        if (flags & open_exclusive) return CREATE_NEW;
        return (flags & open_truncate) ? CREATE_ALWAYS : OPEN_ALWAYS;
    }
    return (flags & open_truncate) ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// Flags with neither access bit set fall through to reading.
DWORD of_access(unsigned flags) {
    const unsigned access = flags & open_read_write;
    return access == open_read_write ? GENERIC_READ | GENERIC_WRITE : access == open_write ? GENERIC_WRITE : GENERIC_READ;
}

int64_t of_nanoseconds(const FILETIME& t) {
    return int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 100;
}

// Clears the status first, so a device, a pipe or a failed query leaves default values and nothing
// from an earlier call.
bool of_status_of_handle(HANDLE h, file_status& status) {
    status = file_status{};
    if (GetFileType(h) != FILE_TYPE_DISK) return true; // a device or pipe: not a regular file
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return win32::set_errno_from_last_error();
    status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.regular = !status.directory && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
    status.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    status.device = info.dwVolumeSerialNumber;
    // A file index is unique only within its volume, so two files are the same only if both device
    // and inode match.
    status.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    status.modified_ns = of_nanoseconds(info.ftLastWriteTime);
    FILE_BASIC_INFO basic;
    // The change time is an extra: if this query fails, the field keeps its default and the call
    // still succeeds.
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        status.changed_ns = basic.ChangeTime.QuadPart * 100;
    return true;
}

// The descriptor goes on owning the handle, so callers must not close it. A bad descriptor gives
// INVALID_HANDLE_VALUE.
HANDLE of_handle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// errno for a failed opening. Windows says "path not found" both when a
// folder on the way is missing and when it is a file; the second is
// ENOTDIR, as POSIX systems tell it.
int of_open_failure(const std::wstring& wide) {
    // Read before anything else, because the attribute queries below replace the thread's last
    // error.
    const DWORD error = GetLastError();
    errno = win32::errno_of(error);
    if (error != ERROR_PATH_NOT_FOUND) return -1;
    std::wstring parent = wide;
    // Climbs to the nearest parent that exists. For C:\a\f.txt\c\d with f.txt a file, C:\a\f.txt\c
    // has no attributes, then C:\a\f.txt is found to be no folder: ENOTDIR. If a folder is met
    // first, ENOENT stands.
    for (size_t cut; (cut = parent.find_last_of(L"\\/")) != std::wstring::npos && cut > 0;) {
        parent.resize(cut);
        const DWORD a = GetFileAttributesW(parent.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) continue;
        if (!(a & FILE_ATTRIBUTE_DIRECTORY)) errno = ENOTDIR;
        break;
    }
    return -1;
}

} // namespace

int open_descriptor(const CString& native, unsigned flags, int) {
    // The system reads the name up to its first NUL, so a name holding one would open a different
    // file.
    if (native.IsEmpty() || native.view().find('\0') != std::string_view::npos) {
        errno = ENOENT;
        return -1;
    }
    // Shared for deleting too, so a file may be renamed over while open;
    // never inherited. Nothing opened by name waits, so open_no_block has
    // nothing to do here.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Opens a link itself instead of its target, so the check below can recognise it from the
    // opened handle.
    const DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & open_no_follow) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const std::wstring wide = win32::to_utf16(native);
    HANDLE h = CreateFileW(wide.c_str(), of_access(flags), share, nullptr, of_disposition(flags), attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return of_open_failure(wide);
    if (flags & open_no_follow) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            errno = ELOOP;
            return -1;
        }
    }
    // Binary mode keeps the runtime from translating line ends or stopping at Ctrl-Z.
    int crt = _O_BINARY;
    if ((flags & open_read_write) == open_read) crt |= _O_RDONLY;
    if (flags & open_append) crt |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crt);
    // Once wrapped, the handle belongs to the descriptor; only when wrapping fails must it be
    // closed here.
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

void set_blocking(int) {}

bool status_of(const CString& native, file_status& status) {
    if (native.IsEmpty() || native.view().find('\0') != std::string_view::npos) {
        errno = ENOENT;
        return false;
    }
    // Opened for its attributes only (folders too), through links.
    HANDLE h = CreateFileW(win32::to_utf16(native).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::set_errno_from_last_error();
    const bool ok = of_status_of_handle(h, status);
    CloseHandle(h);
    return ok;
}

bool status_of(int fd, file_status& status) {
    HANDLE h = of_handle(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    // The handle is still the descriptor's, so unlike the form taking a name this one closes
    // nothing.
    return of_status_of_handle(h, status);
}

// The runtime's count and answer are ints, so one call moves at most INT_MAX bytes: a request for
// 3 GiB comes back short, and the caller has to go on from there.
ptrdiff_t read_descriptor(int fd, void* into, size_t count) {
    return _read(fd, into, unsigned(count > INT_MAX ? INT_MAX : count));
}

ptrdiff_t read_descriptor_at(int fd, uint64_t offset, void* into, size_t count) {
    HANDLE h = of_handle(fd);
    // The 64-bit offset is split in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD n = 0;
    if (ReadFile(h, into, DWORD(count > INT_MAX ? INT_MAX : count), &n, &at)) return ptrdiff_t(n);
    // With an OVERLAPPED given, a read starting at the end fails with this error; it is turned
    // into the usual count of 0.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    // set_errno_from_last_error always answers false, so this sets errno and yields -1.
    return win32::set_errno_from_last_error() ? 0 : -1;
}

ptrdiff_t write_descriptor(int fd, const void* from, size_t count) {
    return _write(fd, from, unsigned(count > INT_MAX ? INT_MAX : count));
}

int64_t seek_descriptor(int fd, int64_t offset, int whence) {
    return _lseeki64(fd, offset, whence);
}

bool sync_descriptor(int fd) {
    HANDLE h = of_handle(fd);
    if (FlushFileBuffers(h)) return true;
    // Pipes and consoles may refuse a flush; only a disk file's refusal is reported.
    if (GetFileType(h) != FILE_TYPE_DISK) return true;
    return win32::set_errno_from_last_error();
}

int close_descriptor(int fd) {
    return _close(fd);
}

// On success the stream takes over the descriptor: fclose closes it, and close_descriptor must not
// be called as well. On failure the descriptor stays the caller's.
std::FILE* read_stream_of(int fd) {
    return _fdopen(fd, "rb");
}

// An existing target file is replaced. Copying is not allowed, so a file cannot move to another
// volume this way; that fails with EXDEV.
bool rename_native(const CString& from, const CString& to) {
    return MoveFileExW(win32::to_utf16(from).c_str(), win32::to_utf16(to).c_str(), MOVEFILE_REPLACE_EXISTING) ||
           win32::set_errno_from_last_error();
}

bool remove_native(const CString& path) {
    return DeleteFileW(win32::to_utf16(path).c_str()) || win32::set_errno_from_last_error();
}

} // namespace qv
