#pragma once
// The engine's file thread. The audio thread makes no file system call:
// modules that read or write files hand the work to one worker thread per
// engine (QvAudioMaster::GetFileWorker) through single-producer,
// single-consumer rings that they make on the build thread
// (file_read_stream.h, file_write_stream.h). The thread starts with its
// first client and stops when the engine is deleted. It serves every client
// in turn until none has work, then sleeps until woken, or poll_ms at most.
//
// A client is anything the worker should call: serve() does one piece of
// work and answers whether it did any.
//
// The worker writes no message ring (the DSP-to-UI ring has one writer, the
// audio thread): failures are marks that the clients' modules read on the
// audio thread and report from there.
//
// Threads: add, remove and stop on the build thread or the worker (a client
// that loads a file on the worker may make a stream there); wake on any
// thread, the audio thread included (it never blocks, locks or allocates).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

class file_worker_client {
public:
    // Worker thread.
    virtual bool serve() = 0;

protected:
    ~file_worker_client() = default;
};

class file_worker {
public:
    static constexpr int poll_ms = 5;

    file_worker();
    ~file_worker(); // stop()
    file_worker(const file_worker&) = delete;
    file_worker& operator=(const file_worker&) = delete;

    // The client is served from now on until removed; the first starts the
    // thread. Adding one twice adds nothing.
    void add(file_worker_client* client);
    // Once this answers, the worker is not inside the client and never
    // calls it again.
    void remove(file_worker_client* client);
    // Joins the thread; clients left are no longer served. A later add
    // starts it again.
    void stop();
    bool is_running() const { return running_.load(std::memory_order_acquire); }
    // Whether the calling thread is the worker.
    bool on_worker_thread() const { return std::this_thread::get_id() == thread_id_.load(); }

    // Asks for a pass now.
    void wake() noexcept;

    // Tests: every pass first sleeps this long (a slow disk), or until the
    // delay is set to zero.
    void set_pass_delay(std::chrono::microseconds delay) { delay_us_.store(delay.count()); }
    // Passes made so far.
    uint64_t pass_count() const { return passes_.load(std::memory_order_acquire); }

private:
    void run();
    bool serve_all();

    // Build thread and worker, never the audio thread. Recursive: a client
    // may make or delete another client from inside serve().
    std::recursive_mutex clients_lock_;
    std::vector<file_worker_client*> clients_;
    std::thread thread_;
    std::atomic<std::thread::id> thread_id_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> wake_pending_{false};
    std::counting_semaphore<> wake_{0};
    std::atomic<int64_t> delay_us_{0};
    std::atomic<uint64_t> passes_{0};
};
