#pragma once
// A host's GUI thread of its own, as hosts have for their plug-in editors:
// jobs run there one at a time in the order given, and between them an
// idle routine runs every few milliseconds while one is set.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class host_gui_thread {
public:
    host_gui_thread();
    // Ends the idle calls, runs the jobs left and joins the thread.
    ~host_gui_thread();
    host_gui_thread(const host_gui_thread&) = delete;
    host_gui_thread& operator=(const host_gui_thread&) = delete;

    // Runs the job there and waits for it to end.
    void run(const std::function<void()>& job);
    // Runs the job there and returns at once.
    void post(const std::function<void()>& job);
    // From the next pause on, idle runs every period_ms until set to none.
    void keep_idling(std::function<void()> idle, int period_ms = 2);

private:
    void loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::function<void()> idle_;
    int period_ms_ = 2;
    bool stopping_ = false;
    std::thread thread_;
};
