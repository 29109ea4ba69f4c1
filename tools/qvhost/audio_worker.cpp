/*
 * Passes one job pointer at a time to a worker thread: start() sets job_ and loop() clears it
 * after the run, so null means idle to start(), wait() and done() alike. Without a thread, start()
 * runs the job before it returns.
 */
#include "tools/qvhost/audio_worker.h"

namespace qvhost {

audio_worker::audio_worker(bool threaded) {
    if (threaded) thread_ = std::thread([this] { loop(); });
}

audio_worker::~audio_worker() {
    if (!thread_.joinable()) return;
    // Lets a pending job finish first, since loop() looks at quit_ before job_ and would drop it.
    wait();
    {
        std::lock_guard<std::mutex> g(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void audio_worker::start(const std::function<void()>& job) {
    if (!thread_.joinable()) return job();
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [this] { return job_ == nullptr; });
    job_ = &job;
    wake_.notify_all();
}

void audio_worker::wait() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [this] { return job_ == nullptr; });
}

bool audio_worker::done() {
    std::lock_guard<std::mutex> g(lock_);
    return job_ == nullptr;
}

void audio_worker::loop() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return quit_ || job_; });
        if (quit_) return;
        const std::function<void()>* job = job_;
        g.unlock();
        (*job)();
        g.lock();
        job_ = nullptr;
        done_.notify_all();
    }
}

} // namespace qvhost
