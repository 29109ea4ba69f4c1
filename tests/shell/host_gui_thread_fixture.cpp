/*
 * Runs one thread that empties a job queue and calls the idle routine in the pauses. The lock is
 * released around each callback, so a job or idle routine can itself call post or keep_idling.
 */
#include "tests/shell/host_gui_thread_fixture.h"

#include <chrono>

// thread_ is declared last, so the lock, queue and flags exist before loop starts.
host_gui_thread::host_gui_thread() : thread_([this] { loop(); }) {}

host_gui_thread::~host_gui_thread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        idle_ = nullptr;
    }
    wake_.notify_all();
    thread_.join();
}

void host_gui_thread::post(const std::function<void()>& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(job);
    }
    wake_.notify_all();
}

// Must not be called from this thread: it would wait for a job that cannot start until it returns.
void host_gui_thread::run(const std::function<void()>& job) {
    std::mutex done_lock;
    std::condition_variable done_signal;
    bool done = false;
    post([&] {
        job();
        std::lock_guard<std::mutex> hold(done_lock);
        done = true;
        done_signal.notify_all();
    });
    std::unique_lock<std::mutex> wait(done_lock);
    done_signal.wait(wait, [&] { return done; });
}

void host_gui_thread::keep_idling(std::function<void()> idle, int period_ms) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        idle_ = std::move(idle);
        period_ms_ = period_ms;
    }
    wake_.notify_all();
}

void host_gui_thread::loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            hold.unlock();
            job();
            hold.lock();
            continue;
        }
        // Tested once the queue is empty, so jobs posted before the destructor still run.
        if (stopping_) return;
        if (idle_) {
            // Calling a copy lets keep_idling replace idle_ during the call.
            std::function<void()> idle = idle_;
            hold.unlock();
            idle();
            hold.lock();
            wake_.wait_for(hold, std::chrono::milliseconds(period_ms_),
                           [&] { return !jobs_.empty() || stopping_; });
        } else {
            wake_.wait(hold, [&] { return !jobs_.empty() || stopping_ || idle_; });
        }
    }
}
