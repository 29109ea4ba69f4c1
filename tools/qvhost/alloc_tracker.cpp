/*
 * Filters allocator events by thread: note drops what arrives while the thread's armed flag is
 * clear. An event that passes takes its number from one process-wide counter, and a number below
 * max_records is also its slot in a fixed array of records.
 */
#include "tools/qvhost/alloc_tracker.h"

#include <execinfo.h>

namespace qvhost::alloc_tracker {

namespace {

// Initial-exec thread locals: reading them never allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool armed_ = false;
// Set while note works, so an allocation made by backtrace itself returns at once instead of
// recursing.
__attribute__((tls_model("initial-exec"))) thread_local bool inside_ = false;
__attribute__((tls_model("initial-exec"))) thread_local const char* call_ = nullptr;

std::atomic<bool> available_{false};
std::atomic<uint64_t> count_{0};
record records_[max_records];
std::atomic<int> filled_{0};

void note(bool is_free, size_t size) {
    if (!armed_ || inside_) return;
    inside_ = true;
    const uint64_t n = count_.fetch_add(1, std::memory_order_relaxed);
    // Later events raise the count alone: after 40 of them count() gives 40 and records() 32.
    if (n < static_cast<uint64_t>(max_records)) {
        record& r = records_[n];
        r.is_free = is_free;
        r.size = size;
        r.call = call_;
        r.frames = backtrace(r.stack, max_frames);
        filled_.fetch_add(1, std::memory_order_release);
    }
    inside_ = false;
}

} // namespace

void set_available() {
    available_ = true;
}

bool available() {
    return available_;
}

void prime() {
    void* frames[4];
    backtrace(frames, 4);
}

void arm(const char* call) {
    call_ = call;
    armed_ = true;
}

void disarm() {
    armed_ = false;
}

bool armed() {
    return armed_;
}

// Keeps the earlier state, so an inner pause that ends does not arm the thread again inside an
// outer one.
pause::pause() : was_armed_(armed_) {
    armed_ = false;
}

pause::~pause() {
    armed_ = was_armed_;
}

uint64_t count() {
    return count_.load();
}

int records(const record** first) {
    *first = records_;
    return filled_.load(std::memory_order_acquire);
}

void reset() {
    count_ = 0;
    filled_ = 0;
}

void on_allocate(size_t size) {
    note(false, size);
}

void on_free() {
    note(true, 0);
}

} // namespace qvhost::alloc_tracker
