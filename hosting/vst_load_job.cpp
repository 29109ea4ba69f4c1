#include "hosting/vst_load_job.h"

#include "framework/os.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace {
thread_local vst_load_job* running_here = nullptr;
}

vst_load_job* vst_load_job::current() {
    return running_here;
}

vst_load_job::ending vst_load_job::run(const std::shared_ptr<vst_load_job>& job, int deadline_ms,
                                       std::function<void()> work) {
    std::thread loader;
    try {
        // The thread keeps the job alive for as long as it runs, which may
        // be for ever.
        loader = std::thread([job, work = std::move(work)] {
            running_here = job.get();
            work();
            running_here = nullptr;
            std::lock_guard<std::mutex> lock(job->mutex_);
            job->done_ = true;
            job->ended_.notify_all();
        });
    } catch (const std::system_error&) {
        job->abandon();
        return ending::no_thread;
    }
    std::unique_lock<std::mutex> lock(job->mutex_);
    if (job->ended_.wait_for(lock, std::chrono::milliseconds(deadline_ms), [&] { return job->done_; })) {
        lock.unlock();
        // Its last steps run our library's code: a thread left to finish
        // them could still be at it when the library is unloaded.
        loader.join();
        return ending::in_time;
    }
    lock.unlock();
    loader.detach();
    job->abandon();
    return ending::no_answer;
}

bool vst_load_job::unless_abandoned(const std::function<void()>& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_.load()) return false;
    f();
    return true;
}

void vst_load_job::abandon() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_.store(true);
    }
    // A host call in progress ends soon: none of them waits for anything.
    while (calls_.load() != 0) qv::yield_thread();
}
