/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into errno values or
 * readable messages. Each conversion calls the system twice, once to measure and once to fill a
 * string of that size.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "framework/win32/win32_text.h"

#include <cerrno>

namespace qv::win32 {

std::wstring to_utf16(const CString& text) {
    // An explicit length means no terminator is counted and a NUL inside the text is carried over.
    // Empty text measures 0 and gives an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), text.GetLength(), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), text.GetLength(), out.data(), n);
    return out;
}

CString from_utf16(const wchar_t* text, int length) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    // With a negative length the system counts the terminator too: L"ab" measures 3 bytes, and the
    // last is dropped here. With an explicit length there is none to drop.
    if (length < 0 && !out.empty() && out.back() == '\0') out.pop_back();
    return CString(out);
}

// Several codes share one errno value, so the exact cause is lost; keep the code itself if
// error_text is wanted. Codes not listed become EIO.
int errno_of(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_RESOLVE_FILENAME:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// Call it straight after the failing function, as another system call in between may replace the
// error.
bool set_errno_from_last_error() {
    errno = errno_of(GetLastError());
    return false;
}

CString error_text(unsigned long error) {
    wchar_t* text = nullptr;
    // The system allocates the buffer, to be released with LocalFree. Inserts are ignored because
    // no arguments are supplied for placeholders such as %1. A code without a message gives
    // "error" and its number.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    CString out = n ? from_utf16(text, int(n)) : CString::Formatted("error %lu", error);
    if (text) LocalFree(text);
    // System messages usually end in a carriage return and line feed.
    while (!out.IsEmpty() && (out.Right(1) == "\n" || out.Right(1) == "\r" || out.Right(1) == " "))
        out = out.Left(out.GetLength() - 1);
    return out;
}

} // namespace qv::win32
