#pragma once
// Native code is opened in one place only, and only after the file has
// shown what it is: an absolute path naming a regular file that is a 64-bit
// little-endian x86-64 ELF shared object whose header and program headers
// (and the file part of every segment) lie inside the file. A damaged or
// foreign file is refused with its reason instead of being handed to the
// system's loader, which would crash on it. Later checks (folder, owner)
// join check(). Build/UI thread.

#include "framework/CString.h"

namespace qv {

class native_library {
public:
    // Empty when the file may be opened, else why not.
    static CString check(const CString& path);
    // check(), then the system's loader (symbols bound now, kept local).
    // nullptr with the reason in error_text when either refuses.
    static void* open(const CString& path, CString* error_text = nullptr);
    // A library of the system itself by its soname ("libX11.so.6"), found
    // on the system's own search path; no name from outside comes here.
    static void* open_system(const char* soname, CString* error_text = nullptr);
    static void* symbol(void* library, const char* name);
    static void close(void* library);
};

} // namespace qv
