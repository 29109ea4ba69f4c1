// Asked for its modules, writes "<its own path>.ran" and answers none: the
// mark shows that a loader ran this library's code.
#include "hosting/qv_module_abi.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

extern "C" __attribute__((visibility("default"))) int32_t getModuleProperties(int32_t index, qvm_properties*) {
    Dl_info info{};
    if (index == 0 && dladdr(reinterpret_cast<void*>(&getModuleProperties), &info) && info.dli_fname) {
        const std::string mark = std::string(info.dli_fname) + ".ran";
        if (std::FILE* f = std::fopen(mark.c_str(), "w")) std::fclose(f);
    }
    return 0;
}
