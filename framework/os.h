#pragma once
// The few operating-system services the system needs, behind one interface.
// This is the only place that knows which OS it runs on.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace qv {

// The calling thread, unique among the live threads of the process (never
// 0); cheap enough to ask every audio block.
uint64_t current_thread_id();
uint32_t current_process_id();
void sleep_ms(int ms);
void yield_thread();      // Sleep(0)
uint32_t tick_count_ms(); // a millisecond clock, wrapping at 2^32
// The local calendar time of a moment; false when the system cannot tell.
bool local_time(std::time_t seconds, std::tm& out);
// The calling thread yields to normal-priority work from now on (a
// background thread's below-normal priority). False when refused.
bool lower_thread_priority();

// Full path of the shared library (or executable) that holds this code.
CString library_path();
// Full path of the running program; empty when the system cannot tell.
CString executable_path();

// 64 bits from the system's random source (names nobody can guess); never
// fails, falling back to the time and ids.
uint64_t unpredictable_number();

// Memory of at least bytes, its pages present at once; null when refused.
// Freed with free_present_pages and the same size.
void* allocate_present_pages(size_t bytes);
void free_present_pages(void* pages, size_t bytes);

// The folder of the user's settings of the named program (not made here);
// empty, with why_none, when the environment names no such place.
CString user_settings_folder(const char* program, CString* why_none = nullptr);

// Dynamic libraries: framework/native_library.h.

// Last-write time of a file, 0 when it does not exist.
int64_t file_write_time(const CString& path);
bool file_is_directory(const CString& path);
bool create_folder(const CString& path); // true when it exists afterwards
// The same, a new folder open to its owner only; only the last component is
// made, never its parents.
bool create_owner_folder(const CString& path);
bool remove_file(const CString& path);
bool rename_file(const CString& from, const CString& to); // replaces the target

// The separator of native paths.
#if defined(_WIN32)
inline constexpr char native_separator = '\\';
#else
inline constexpr char native_separator = '/';
#endif

// Documents name files the Windows way ("\" separators, maybe a drive letter).
// Converts such a name to this OS's form, only where a file is opened.
CString native_path(const CString& document_path);
// True when the name holds a drive letter or starts with "/" or "\".
bool is_foreign_absolute_path(const CString& document_path);
// True when the name is an absolute path of this system once native_path
// maps it: one that starts with "/" or "\" here, one with a drive letter
// and a separator, or a network name ("\\server\..."), on Windows.
bool is_native_absolute_path(const CString& document_path);

} // namespace qv
