/*
 * Backs ui_call_lock with one shared recursive mutex and a per-thread depth count that held_here
 * reads without locking.
 */
#include "shell/ui_call_lock.h"

#include <mutex>

namespace {
std::recursive_mutex& calls() {
    static std::recursive_mutex m;
    return m;
}
thread_local int depth = 0;
} // namespace

ui_call_lock::ui_call_lock() {
    calls().lock();
    ++depth;
}

ui_call_lock::~ui_call_lock() {
    --depth;
    calls().unlock();
}

bool ui_call_lock::held_here() { return depth > 0; }
