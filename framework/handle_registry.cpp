#include "framework/handle_registry.h"

#include <mutex>
#include <unordered_map>

namespace qv {
namespace {
struct state {
    std::mutex lock;
    std::unordered_map<msg_handle, void*> targets;
    msg_handle next = 1;
};
state& the_state() {
    static state s;
    return s;
}
} // namespace

msg_handle handle_registry::acquire(void* target) {
    state& s = the_state();
    std::lock_guard<std::mutex> g(s.lock);
    // Handles are not reused until the counter wraps, so a late message to a
    // destroyed target finds nothing rather than a newcomer.
    for (;;) {
        msg_handle h = s.next++;
        if (h == no_handle) continue;
        if (s.targets.emplace(h, target).second) return h;
    }
}

void handle_registry::release(msg_handle h) {
    if (h == no_handle) return;
    state& s = the_state();
    std::lock_guard<std::mutex> g(s.lock);
    s.targets.erase(h);
}

void* handle_registry::lookup(msg_handle h) {
    if (h == no_handle) return nullptr;
    state& s = the_state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.targets.find(h);
    return it == s.targets.end() ? nullptr : it->second;
}

int handle_registry::live_count() {
    state& s = the_state();
    std::lock_guard<std::mutex> g(s.lock);
    return static_cast<int>(s.targets.size());
}

} // namespace qv
