/*
 * Moves bytes from append() on the audio thread to a file through a byte ring that serve() empties
 * on the worker. head_ and tail_ count bytes and never wrap to the ring's size; their difference
 * is what is queued. request_completion() lets the worker run the completion once the ring is
 * empty; finish() takes the stream off the worker and does whatever is left on the calling thread.
 */
#include "engine/file_write_stream.h"

#include "framework/CFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

namespace {
constexpr size_t max_write = 256 * 1024; // one file call at most
}

file_write_stream::file_write_stream(file_worker& worker, CFile& file, size_t capacity,
                                     file_write_completion* completion)
    : worker_(&worker), file_(file), capacity_(std::max<size_t>(capacity, 1)), completion_(completion),
      ring_(std::make_unique<uint8_t[]>(capacity_)) {
    // Comes last, since the worker may call serve() from here on.
    worker_->add(this);
}

file_write_stream::~file_write_stream() {
    finish();
}

bool file_write_stream::append(const void* bytes, size_t count) noexcept {
    if (failed() || completion_requested_.load(std::memory_order_relaxed)) return false;
    const uint64_t head = head_.load(std::memory_order_relaxed);
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    if (count > capacity_ - static_cast<size_t>(head - tail)) return false;
    const size_t at = static_cast<size_t>(head % capacity_);
    // The copy splits at the ring's end: with capacity 10, head 18 and count 5, two bytes go to
    // index 8 and three to index 0.
    const size_t first = std::min(count, capacity_ - at);
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::memcpy(ring_.get() + at, in, first);
    std::memcpy(ring_.get(), in + first, count - first);
    // Published after the copy, so the worker never writes out bytes that are not in the ring yet.
    head_.store(head + count, std::memory_order_release);
    worker_->wake();
    return true;
}

bool file_write_stream::append_waiting(const void* bytes, size_t count, std::chrono::milliseconds limit) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!append(bytes, count)) {
        // Only a lack of room can pass with time; for a failure, a requested completion or a block
        // larger than the ring, waiting is no use.
        if (failed() || completion_requested_.load(std::memory_order_relaxed) || count > capacity_ ||
            !worker_->is_running() || std::chrono::steady_clock::now() >= deadline)
            return false;
        worker_->wake();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void file_write_stream::request_completion() noexcept {
    if (completion_requested_.exchange(true, std::memory_order_acq_rel)) return;
    worker_->wake();
}

bool file_write_stream::wait_completed(std::chrono::milliseconds limit) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The worker completes the file only after request_completion(), so that call must come first.
    while (!completed()) {
        if (!worker_->is_running() || std::chrono::steady_clock::now() >= deadline) return false;
        worker_->wake();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

bool file_write_stream::serve() {
    // One piece per call, so the worker's other clients get a turn between pieces.
    if (write_some()) return true;
    if (completion_requested_.load(std::memory_order_acquire) && !completed()) complete();
    return false;
}

void file_write_stream::complete() {
    // Only once head stands still: after the request, or in finish().
    if (tail_.load(std::memory_order_acquire) != head_.load(std::memory_order_acquire)) return;
    if (completion_) completion_->complete_file(bytes_written(), !failed());
    // Set after the callback, so whoever sees completed() knows that the completion has returned.
    completed_.store(true, std::memory_order_release);
}

bool file_write_stream::write_some() {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    if (head == tail) return false;
    if (failed()) {
        tail_.store(head, std::memory_order_release); // nothing more reaches the file
        return false;
    }
    const size_t at = static_cast<size_t>(tail % capacity_);
    // One contiguous piece: bytes that wrap round the ring's end wait for the next call.
    const size_t n = std::min({static_cast<size_t>(head - tail), capacity_ - at, max_write});
    try {
        file_.Write(ring_.get() + at, n);
    } catch (const std::exception&) {
        // Marked before tail_ moves, so that finish(), on seeing the ring empty, also sees the
        // failure.
        failed_.store(true, std::memory_order_release);
        tail_.store(head, std::memory_order_release);
        return false;
    }
    // Counted before tail_ moves, for the same reason. A plain load and store will do, as only one
    // thread writes out at a time.
    written_.store(written_.load(std::memory_order_relaxed) + n, std::memory_order_release);
    tail_.store(tail + n, std::memory_order_release);
    return true;
}

bool file_write_stream::finish() {
    if (finished_) return !failed();
    // The appender is done (the caller is closing), so head no longer moves.
    const uint64_t head = head_.load(std::memory_order_acquire);
    const bool requested = completion_requested_.load(std::memory_order_acquire);
    // On the worker thread this wait would be for itself, so it is passed over and the loop below
    // writes the bytes.
    while (worker_->is_running() && !worker_->on_worker_thread() &&
           (tail_.load(std::memory_order_acquire) != head || (requested && !completed()))) {
        worker_->wake();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Must come before write_some() below: from here on this thread is the ring's only consumer.
    worker_->remove(this);
    while (write_some()) {
    }
    if (!completed()) complete();
    finished_ = true;
    return !failed();
}
