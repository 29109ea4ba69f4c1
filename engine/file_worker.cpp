#include "engine/file_worker.h"

#include <algorithm>

file_worker::file_worker() = default;

file_worker::~file_worker() {
    stop();
}

void file_worker::add(file_worker_client* client) {
    {
        std::lock_guard<std::recursive_mutex> hold(clients_lock_);
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
    }
    if (!running_.load(std::memory_order_acquire) && !on_worker_thread()) {
        if (thread_.joinable()) thread_.join(); // a stop raced with nothing: tidy
        stop_.store(false, std::memory_order_release);
        running_.store(true, std::memory_order_release);
        thread_ = std::thread([this] { run(); });
    }
    wake();
}

void file_worker::remove(file_worker_client* client) {
    std::lock_guard<std::recursive_mutex> hold(clients_lock_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void file_worker::stop() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    wake_pending_.store(false, std::memory_order_release);
    wake_.release();
    thread_.join();
    running_.store(false, std::memory_order_release);
    thread_id_.store(std::thread::id());
}

// At most one wake-up is outstanding; the worker clears the mark before it
// serves, so a wake during a pass brings another pass.
void file_worker::wake() noexcept {
    if (!wake_pending_.exchange(true, std::memory_order_acq_rel)) wake_.release();
}

void file_worker::run() {
    thread_id_.store(std::this_thread::get_id());
    while (!stop_.load(std::memory_order_acquire)) {
        (void)wake_.try_acquire_for(std::chrono::milliseconds(poll_ms));
        wake_pending_.store(false, std::memory_order_release);
        while (!stop_.load(std::memory_order_acquire) && serve_all()) {
        }
    }
}

bool file_worker::serve_all() {
    // A test's slow disk: the delay, cut short when the test clears it.
    if (int64_t us = delay_us_.load(); us > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
        for (auto now = std::chrono::steady_clock::now(); now < until && delay_us_.load() > 0;
             now = std::chrono::steady_clock::now())
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(1)));
    }
    passes_.fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::recursive_mutex> hold(clients_lock_);
    bool worked = false;
    // By index: a client served may add or remove clients.
    for (size_t i = 0; i < clients_.size(); ++i) worked = clients_[i]->serve() || worked;
    return worked;
}
