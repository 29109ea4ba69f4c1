// The allocation tracker where the allocator is not intercepted: never
// available, nothing counted (the validator that asks for it stays on Linux).

#include "tools/qvhost/alloc_tracker.h"

namespace qvhost::alloc_tracker {

void set_available() {}
bool available() { return false; }
void prime() {}
void arm(const char*) {}
void disarm() {}
bool armed() { return false; }
pause::pause() : was_armed_(false) {}
pause::~pause() = default;
uint64_t count() { return 0; }
int records(const record** first) {
    if (first) *first = nullptr;
    return 0;
}
void reset() {}
void on_allocate(size_t) {}
void on_free() {}

} // namespace qvhost::alloc_tracker
