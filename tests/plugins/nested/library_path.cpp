/*
 * Asks dladdr which loaded file contains own_path; empty on failure.
 */
#include "library_path.h"

#include <dlfcn.h>

std::string own_path() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&own_path), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}
