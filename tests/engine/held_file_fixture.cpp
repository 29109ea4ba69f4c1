/*
 * A one-way gate for threads: one mutex guards both flags, release wakes every waiter, and a wait
 * that times out leaves a lasting mark.
 */
#include "tests/engine/held_file_fixture.h"

#include <chrono>

void file_hold::release() {
    {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
    }
    cv_.notify_all();
}

void file_hold::wait() {
    std::unique_lock<std::mutex> lock(m_);
    if (!cv_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; })) gave_up_ = true;
}

bool file_hold::gave_up() const {
    std::lock_guard<std::mutex> lock(m_);
    return gave_up_;
}
