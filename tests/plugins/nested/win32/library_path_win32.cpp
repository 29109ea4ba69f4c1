/*
 * Finds the file path of the module holding this code, by a function's address; a failed lookup or
 * a path filling MAX_PATH gives an empty string.
 */
#include <windows.h>

#include "../library_path.h"

std::string own_path() {
    HMODULE m = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&own_path), &m))
        return {};
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(m, path, MAX_PATH);
    return n && n < MAX_PATH ? std::string(path, n) : std::string();
}
