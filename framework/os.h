#pragma once
// The few operating-system services the system needs, behind one interface.
// This is the only place that knows which OS it runs on.

#include "framework/CString.h"

#include <cstdint>
#include <ctime>

namespace qv {

uint64_t current_thread_id();
void sleep_ms(int ms);
void yield_thread();      // Sleep(0)
uint32_t tick_count_ms(); // a millisecond clock, wrapping at 2^32
// The calling thread yields to normal-priority work from now on (a
// background thread's below-normal priority). False when refused.
bool lower_thread_priority();

// Full path of the shared library (or executable) that holds this code.
CString library_path();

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

// Documents name files the Windows way ("\" separators, maybe a drive letter).
// Converts such a name to this OS's form, only where a file is opened.
CString native_path(const CString& document_path);
// True when the name holds a drive letter or starts with "/" or "\".
bool is_foreign_absolute_path(const CString& document_path);

} // namespace qv
