#pragma once
// Counts heap allocations and frees that a thread makes while it is armed,
// and keeps a short call stack of the first ones, for the validator's check
// of the audio thread. The counting itself lives here; the allocator is
// intercepted only in the qvhost program (alloc_hooks.cpp), which marks
// the tracker available. Nothing here allocates, locks or waits: the hooks
// call it from inside the allocator.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qvhost::alloc_tracker {

constexpr int max_frames = 24;
constexpr int max_records = 32;

struct record {
    bool is_free;
    size_t size;      // allocations only
    const char* call; // what the thread was doing when armed (a literal)
    int frames;
    void* stack[max_frames];
};

// The program's hooks call set_available once they are in place.
void set_available();
bool available();

// Loads what capturing a call stack needs, outside any armed stretch (the
// first capture loads the unwinder, which allocates).
void prime();

// The calling thread's allocations and frees count from arm to disarm;
// call names the host call in progress.
void arm(const char* call);
void disarm();
bool armed();

// Keeps the calling thread's work out of the count while it lives (the
// host's own code inside an armed stretch, such as its callback).
class pause {
public:
    pause();
    ~pause();
    pause(const pause&) = delete;
    pause& operator=(const pause&) = delete;

private:
    bool was_armed_;
};

// What was counted since the last reset; records holds the first
// min(count, max_records) of them.
uint64_t count();
int records(const record** first);
void reset();

// Hooks: called for every allocation and free in the process.
void on_allocate(size_t size);
void on_free();

} // namespace qvhost::alloc_tracker
