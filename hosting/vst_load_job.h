#pragma once
// A nested plug-in's own code at load time (its entry point, effOpen and
// the walk over its program names) runs on a thread of its own, so that a
// plug-in that never answers cannot hold the host's thread. The caller
// waits up to a deadline; past it the job is abandoned: the thread is left
// to itself, and every host call it makes from then on is answered 0.
//
// Host calls made on the loader thread reach the job's wrapper through the
// job (current()), since the plug-in has no effect to name itself by yet.

#include "framework/vst2/vst2_abi.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class VST_Wrapper;

class vst_load_job {
public:
    explicit vst_load_job(VST_Wrapper* wrapper) : wrapper_(wrapper) {}
    vst_load_job(const vst_load_job&) = delete;
    vst_load_job& operator=(const vst_load_job&) = delete;

    enum class ending { in_time, no_answer, no_thread };
    // Starts work on a new thread and waits up to deadline_ms for it to end.
    // Unless it ended in time the job is abandoned.
    static ending run(const std::shared_ptr<vst_load_job>& job, int deadline_ms, std::function<void()> work);

    // The job running on the calling thread; none elsewhere.
    static vst_load_job* current();

    // Calls f with the wrapper unless the job was abandoned (then 0). Any
    // thread.
    template <class F> VstIntPtr call(F&& f) {
        calls_.fetch_add(1);
        const VstIntPtr answer = abandoned_.load() ? 0 : f(*wrapper_);
        calls_.fetch_sub(1);
        return answer;
    }

    // Loader thread: runs f (which makes the plug-in reachable) unless the
    // job was abandoned; whether it ran.
    bool unless_abandoned(const std::function<void()>& f);

private:
    void abandon();

    VST_Wrapper* wrapper_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> abandoned_{false};
    std::atomic<int> calls_{0};
};
