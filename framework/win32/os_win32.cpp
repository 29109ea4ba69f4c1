/*
 * Provides the process, thread, clock, memory and path services of the framework through Win32
 * calls. File functions take paths with either slash, pass them through native_path and convert
 * them to UTF-16 just before the system call. Creating, removing and renaming report failure
 * through errno, while path lookups answer an empty string. _CRT_RAND_S has to be defined ahead of
 * the includes, since the runtime declares rand_s only then.
 */
#define _CRT_RAND_S
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "framework/os.h"
#include "framework/win32/win32_text.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv {

// Read from the thread's own information block: no system call, so no
// cache is needed (and a thread_local one would allocate at a thread's
// first use).
uint64_t current_thread_id() {
    return GetCurrentThreadId();
}

uint32_t current_process_id() {
    return GetCurrentProcessId();
}

void sleep_ms(int ms) {
    // A negative time becomes 0; converted directly, -1 would be INFINITE and the thread would
    // never wake.
    Sleep(ms > 0 ? DWORD(ms) : 0);
}

void yield_thread() {
    // Gives up the rest of the time slice, and returns at once if no other thread is ready.
    Sleep(0);
}

bool lower_thread_priority() {
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

// Wraps to 0 after about 49.7 days, so compare times by unsigned subtraction: from 0xFFFFFFF0 to
// 0x10 is 32 ms.
uint32_t tick_count_ms() {
    return GetTickCount();
}

bool local_time(std::time_t seconds, std::tm& out) {
    // Microsoft's localtime_s takes the result first, the reverse of the C standard's order, and
    // answers 0 on success.
    return ::localtime_s(&out, &seconds) == 0;
}

namespace {

CString module_file_name(HMODULE module) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, name.data(), DWORD(name.size()));
        if (n == 0) return {};
        // A name that does not fit is cut and the buffer size returned, so only a smaller count
        // proves it whole. The buffer doubles from 260 to 520 and on up to 33280, where a name
        // still cut gives an empty answer.
        if (n < name.size()) return win32::from_utf16(name.data(), int(n));
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

} // namespace

CString library_path() {
    // Only its address matters: it lies in the module this code is linked into, so a DLL finds its
    // own path and not its host's. The reference count is left alone, so there is nothing to free.
    static int anchor;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &module))
        return {};
    return module_file_name(module);
}

// A null module stands for the program that started the process.
CString executable_path() { return module_file_name(nullptr); }

uint64_t unpredictable_number() {
    unsigned int low = 0, high = 0;
    if (rand_s(&low) == 0 && rand_s(&high) == 0) return uint64_t(high) << 32 | low;
    // Used only if rand_s fails: the value then differs by process, thread and time since start.
    return (uint64_t(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId() ^ GetTickCount64();
}

// Gives zeroed memory, rounded up to whole pages, or null on failure. Release it with
// free_present_pages.
void* allocate_present_pages(size_t bytes) {
    // Committed at once; the system makes the pages present as they are used.
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void free_present_pages(void* pages, size_t) {
    // MEM_RELEASE demands a size of 0 and the address first allocated, which is why the caller's
    // size goes unused.
    if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

CString user_settings_folder(const char* program, CString* why_none) {
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    CString folder = appdata ? win32::from_utf16(appdata) : CString();
    // A drive's folder or, for a redirected profile, a share's.
    const bool absolute = folder.GetLength() >= 3 && (folder[1] == ':' || (folder[0] == '\\' && folder[1] == '\\'));
    // An unset APPDATA arrives here as an empty string. The reason is written only on this path.
    if (!absolute) {
        if (why_none) *why_none = "APPDATA names no folder";
        return {};
    }
    if (folder.Right(1) != "\\") folder += "\\";
    return folder + program;
}

namespace {

bool attributes_of(const CString& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(win32::to_utf16(native_path(path)).c_str(), GetFileExInfoStandard, &data) != 0;
}

} // namespace

int64_t file_write_time(const CString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!attributes_of(path, data)) return 0;
    const uint64_t ticks = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return int64_t(ticks) * 100; // 100 ns steps since 1601
}

bool file_is_directory(const CString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return attributes_of(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool create_folder(const CString& path) {
    CString p = native_path(path);
    while (p.GetLength() > 3 && p.Right(1) == "\\") p = p.Left(p.GetLength() - 1);
    if (CreateDirectoryW(win32::to_utf16(p).c_str(), nullptr)) return true;
    // Saved first, because file_is_directory makes a system call that can replace it. A folder
    // that already exists counts as success; a missing parent is not created and gives ENOENT.
    const DWORD error = GetLastError();
    if (file_is_directory(p)) return true;
    errno = win32::errno_of(error);
    return false;
}

// A folder under the user's profile is the user's alone already.
bool create_owner_folder(const CString& path) {
    return create_folder(path);
}

bool remove_file(const CString& path) {
    return DeleteFileW(win32::to_utf16(native_path(path)).c_str()) || win32::set_errno_from_last_error();
}

bool rename_file(const CString& from, const CString& to) {
    return MoveFileExW(win32::to_utf16(native_path(from)).c_str(), win32::to_utf16(native_path(to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING) ||
           win32::set_errno_from_last_error();
}

CString native_path(const CString& document_path) {
    CString p = document_path;
    p.Replace('/', '\\');
    return p;
}

// The wide test: one leading separator, or a letter and a colon, is enough, so \x and C:x both
// count here.
bool is_foreign_absolute_path(const CString& p) {
    if (p.IsEmpty()) return false;
    if (p[0] == '/' || p[0] == '\\') return true;
    char c = p[0];
    return p.GetLength() >= 2 && p[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// The strict test: C:\x, C:/x and \\server\share pass, but C:x and \x do not, since they depend on
// the current folder or drive.
bool is_native_absolute_path(const CString& p) {
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (p.GetLength() >= 2 && separator(p[0]) && separator(p[1])) return true;
    const char c = p.GetLength() >= 3 ? p[0] : 0;
    return p.GetLength() >= 3 && p[1] == ':' && separator(p[2]) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

} // namespace qv
