#pragma once
// Native code is opened in one place only, and only after the file has
// shown what it is: an absolute path naming a regular file that is a 64-bit
// little-endian x86-64 ELF shared object whose header and program headers
// (and the file part of every segment) lie inside the file; on Windows a
// DLL ("MZ", its PE header inside the file, built for this build's machine,
// its sections inside the file). A damaged or foreign file is refused with
// its reason instead of being handed to the system's loader, which would
// crash on it. A library a patch names takes the confined road
// (open_in_folder): it must also lie inside the folder given, and on POSIX
// systems neither the file nor a folder on its way down from there may be
// writable by anyone but its owner (the user or root). Build/UI thread.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>

namespace qv {

class native_library {
public:
    // Empty when the file may be opened, else why not.
    static CString check(const CString& path);
    // check(), then the system's loader (symbols bound now, kept local).
    // nullptr with the reason in error_text when either refuses.
    static void* open(const CString& path, CString* error_text = nullptr);
    // check(), then: the resolved path lies inside folder, and the file and
    // the folders from folder down to it are owned by the user or root and
    // writable by nobody else (by the group only when it is the user's
    // primary group). Empty when so, with the resolved path in resolved.
    static CString check_in_folder(const CString& path, const CString& folder, CString* resolved = nullptr);
    // check_in_folder(), then the system's loader on the resolved path.
    static void* open_in_folder(const CString& path, const CString& folder, CString* error_text = nullptr);
    // A library of the system itself by its soname ("libX11.so.6"), found
    // on the system's own search path; no name from outside comes here.
    static void* open_system(const char* soname, CString* error_text = nullptr);
    static void* symbol(void* library, const char* name);
    static void close(void* library);

    // Whether bytes starting a file are a library of the other system this
    // build knows of, which it cannot load: a Windows DLL on Linux, an ELF
    // file on Windows. That system's name, and its libraries' extension
    // and ours ("dll" and "so" on Linux).
    static bool is_foreign_image(const uint8_t* head, size_t size);
    static const char* foreign_system();
    static const char* foreign_extension();
    static const char* own_extension();
};

} // namespace qv
