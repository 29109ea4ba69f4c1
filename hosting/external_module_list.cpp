/*
 * Keeps one process-wide list of module pointers, which add and remove change and of_type filters,
 * each under the same lock. The list owns none of the modules.
 */
#include "hosting/external_module_list.h"

#include "hosting/CPlugin.h"

#include <algorithm>
#include <mutex>

namespace {
struct eml_state {
    std::mutex lock;
    std::vector<CPlugin*> modules;
};

// Documents go with their plug-in instances, before this library's
// statics.
eml_state& eml_the_list() {
    static eml_state s;
    return s;
}
} // namespace

void external_module_list::add(CPlugin* module) {
    eml_state& s = eml_the_list();
    std::lock_guard<std::mutex> hold(s.lock);
    s.modules.push_back(module);
}

void external_module_list::remove(CPlugin* module) {
    eml_state& s = eml_the_list();
    std::lock_guard<std::mutex> hold(s.lock);
    std::erase(s.modules, module);
}

std::vector<CPlugin*> external_module_list::of_type(const Module_Info* type) {
    eml_state& s = eml_the_list();
    std::lock_guard<std::mutex> hold(s.lock);
    // A copy lets the caller walk the result after the lock is released; it does not keep the
    // modules alive.
    std::vector<CPlugin*> found;
    for (CPlugin* m : s.modules)
        if (m->GetModuleType() == type) found.push_back(m);
    return found;
}
