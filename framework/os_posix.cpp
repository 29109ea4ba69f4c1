/*
 * Answers questions about threads, clocks, paths, memory and files with Linux and POSIX calls. The
 * functions keep no state between calls. Those that touch files by a caller's path first pass it
 * through native_path, so callers may hand over names with backslashes. Both folder makers share
 * make_folder, while removing and renaming go on to os_files.h.
 */
#include "framework/os.h"
#include "framework/os_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace qv {

// The thread library's descriptor of the calling thread, which a register
// points at: asking the kernel (gettid) is a system call, and the audio
// road asks every block. A thread_local cache would not do: in a library a
// host loads, a thread's first use of one may allocate.
uint64_t current_thread_id() {
    return static_cast<uint64_t>(pthread_self());
}

uint32_t current_process_id() {
    return static_cast<uint32_t>(::getpid());
}

void sleep_ms(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; the nanosecond part must stay below one second.
    struct timespec ts {
        ms / 1000, (ms % 1000) * 1000000L
    };
    // An interrupted sleep writes the time left into ts, so the next round sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void yield_thread() {
    sched_yield();
}

bool lower_thread_priority() {
    // Linux keeps a nice value per thread: a few steps above the process's.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure apart.
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0) return false;
    // Nice 0 becomes 5, and 17 stops at 19, the lowest priority there is.
    return setpriority(PRIO_PROCESS, tid, std::min(now + 5, 19)) == 0;
}

uint32_t tick_count_ms() {
    struct timespec ts;
    // The monotonic clock does not jump when the wall clock is set. Since the result wraps,
    // compare two ticks by unsigned subtraction.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

bool local_time(std::time_t seconds, std::tm& out) {
    return ::localtime_r(&seconds, &out) != nullptr;
}

CString library_path() {
    Dl_info info{};
    // Its address lies inside this module, which is how dladdr finds the file; a local variable
    // would lie on the stack, in no module.
    static int anchor;
    if (dladdr(&anchor, &info) && info.dli_fname) {
        char resolved[4096];
        if (realpath(info.dli_fname, resolved)) return CString(resolved);
        return CString(info.dli_fname);
    }
    return CString();
}

CString executable_path() {
    char self[4096];
    // readlink adds no terminator, so the length is passed on with the bytes.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? CString(self, static_cast<int>(n)) : CString();
}

uint64_t unpredictable_number() {
    uint64_t r = 0;
    // With flags 0 the call waits until the kernel's random source has been seeded.
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = (static_cast<uint64_t>(::getpid()) << 32) ^ current_thread_id() ^ static_cast<uint64_t>(tick_count_ms());
    return r;
}

void* allocate_present_pages(size_t bytes) {
    // MAP_POPULATE brings the pages in now, so the first touch need not fault. Zero bytes are
    // refused by mmap and answer null.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void free_present_pages(void* pages, size_t bytes) {
    if (pages) ::munmap(pages, bytes);
}

CString user_settings_folder(const char* program, CString* why_none) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over. With HOME=/srv/u and program p, the second choice
    // gives /srv/u/.config/p.
    if (xdg && xdg[0] == '/') return CString(xdg) + "/" + program;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return CString(home) + "/.config/" + program;
    if (why_none) *why_none = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return {};
}

int64_t file_write_time(const CString& path) {
    struct stat st;
    if (stat(native_path(path).c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool file_is_directory(const CString& path) {
    struct stat st;
    return stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// mode, narrowed by the umask, applies only to a folder made here.
bool make_folder(const CString& path, mode_t mode) {
    CString p = native_path(path);
    while (p.GetLength() > 1 && p[p.GetLength() - 1] == '/') p = p.Left(p.GetLength() - 1);
    if (mkdir(p.c_str(), mode) == 0) return true;
    // Looking after the attempt lets two callers racing to make one folder both succeed; a plain
    // file of that name or a missing parent answers false.
    return file_is_directory(p);
}
} // namespace

bool create_folder(const CString& path) {
    return make_folder(path, 0755);
}

bool create_owner_folder(const CString& path) {
    return make_folder(path, 0700);
}

bool remove_file(const CString& path) {
    return remove_native(native_path(path));
}

bool rename_file(const CString& from, const CString& to) {
    return rename_native(native_path(from), native_path(to));
}

// Only separators change: C:\a becomes C:/a, which is a relative name on this system.
CString native_path(const CString& document_path) {
    CString p = document_path;
    p.Replace('\\', '/');
    return p;
}

bool is_foreign_absolute_path(const CString& p) {
    if (p.IsEmpty()) return false;
    if (p[0] == '/' || p[0] == '\\') return true;
    char c = p[0];
    return p.GetLength() >= 2 && p[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// A drive letter does not count here, unlike in is_foreign_absolute_path.
bool is_native_absolute_path(const CString& p) {
    return !p.IsEmpty() && (p[0] == '/' || p[0] == '\\');
}

} // namespace qv
