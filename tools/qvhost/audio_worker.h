#pragma once
// One thread that stands in for a host's audio thread: run() hands it a job
// and returns when the job is done (lockstep, as a host's callback runs
// between the UI thread's work). start() and wait() split a run, so the
// calling thread can keep working while the job runs.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qvhost {

class audio_worker {
public:
    // threaded false runs every job on the calling thread.
    explicit audio_worker(bool threaded = true);
    ~audio_worker();
    audio_worker(const audio_worker&) = delete;
    audio_worker& operator=(const audio_worker&) = delete;

    void run(const std::function<void()>& job) {
        start(job);
        wait();
    }
    // The job must stay alive until wait() returns.
    void start(const std::function<void()>& job);
    void wait();
    // True once the started job is done (or when none runs).
    bool done();

private:
    void loop();
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    bool quit_ = false;
};

} // namespace qvhost
