#pragma once
// Runs the command lines of "OS Command" off the audio thread. The audio
// thread only posts the command into a fixed ring; a worker thread splits it
// into arguments (Windows quoting, no shell), starts it in the working folder
// through the launcher and reaps it. At most max_children run at once;
// requests beyond that, or beyond a full ring, are dropped. Each kind of
// failure is reported once per runner. Every command line that is started
// is logged through the message sink, once per distinct line (per patch
// origin when there is one, else per runner).

#include "framework/CString.h"

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

class patch_origin;
namespace qv {
class process_launcher;
}

class command_runner {
public:
    static constexpr int max_children = 4;
    static constexpr int ring_slots = 8;

    // UI thread. The launcher (and the origin, when given) must outlive the
    // runner.
    command_runner(qv::process_launcher& launcher, const CString& working_folder,
                   patch_origin* origin = nullptr);
    // UI thread. Handles what was posted, then stops the worker; children
    // still running are left running (never waited for).
    ~command_runner();
    command_runner(const command_runner&) = delete;
    command_runner& operator=(const command_runner&) = delete;

    // Audio thread (any number of threads may post): never blocks, locks or
    // allocates; the command's text is shared, not copied. False when the
    // ring was full and the request was dropped.
    bool post(const CString& command);

    // Any thread: diagnostics.
    int children_in_flight() const { return in_flight_.load(std::memory_order_acquire); }
    uint64_t requests_handled() const { return handled_.load(std::memory_order_acquire); }

private:
    struct slot {
        std::atomic<uint64_t> sequence{0};
        CString command;
    };

    void run();
    void handle(const CString& command);
    void reap();
    void signal();
    void report_once(std::atomic<bool>& done, const CString& text);
    void log_start(const CString& command);

    qv::process_launcher& launcher_;
    std::string folder_;
    patch_origin* origin_;
    std::set<std::string> logged_; // worker only; without an origin
    slot ring_[ring_slots];
    std::atomic<uint64_t> head_{0}; // next to write
    uint64_t tail_ = 0;             // next to read; worker only
    std::atomic<bool> wake_pending_{false};
    std::atomic<bool> ring_overflowed_{false};
    std::atomic<bool> stop_{false};
    std::counting_semaphore<> wake_{0};
    int poll_ms_ = 5; // worker only

    std::vector<int64_t> children_; // worker only
    std::atomic<int> in_flight_{0};
    std::atomic<uint64_t> handled_{0};
    std::atomic<bool> reported_start_failure_{false};
    std::atomic<bool> reported_drop_{false};
    std::atomic<bool> reported_nul_{false};

    std::thread worker_;
};
