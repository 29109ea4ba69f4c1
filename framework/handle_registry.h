#pragma once
// 32-bit message-target handles. The message rings carry a 32-bit target
// handle, and on a 64-bit build an address does not fit, so targets take a
// handle from this process-wide registry and give it back when destroyed.
// Handle 0 is "none"; messages to none or to an unknown handle are dropped.
// Acquire and release happen while objects are built and destroyed, never on
// the audio thread's steady road.

#include <cstdint>

namespace qv {

using msg_handle = uint32_t;
constexpr msg_handle no_handle = 0;

class handle_registry {
public:
    static msg_handle acquire(void* target);
    static void release(msg_handle h);
    static void* lookup(msg_handle h); // nullptr for none or unknown
    static int live_count();
};

} // namespace qv
