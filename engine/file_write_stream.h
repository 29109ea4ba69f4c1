#pragma once
// Recording through the file worker: the audio thread appends bytes to a
// ring, the worker writes them to the file in the order they came.
//
// The file stays the caller's: it must be open for writing before the
// stream is made, and the caller touches it again only after finish()
// (which waits until every queued byte is written; then a recorder seeks
// back and writes its header). A failed write marks the stream failed: the
// rest is dropped and every later append answers false.
//
// A stream made with a completion hands the file back to it exactly once,
// when every byte is written: on the worker as soon as the audio thread
// asks (request_completion, a recorder at its time limit), else in
// finish(). The completion then writes the header and closes the file.
//
// Threads: construction, finish and destruction on the build thread;
// append and request_completion on the audio thread (one writer); the
// worker writes.

#include "engine/file_worker.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class CFile;

class file_write_completion {
public:
    // The worker, or the thread in finish(): every byte appended is in the
    // file (bytes of them), or a write failed (ok false). The file is the
    // completion's again.
    virtual void complete_file(uint64_t bytes, bool ok) noexcept = 0;

protected:
    ~file_write_completion() = default;
};

class file_write_stream final : private file_worker_client {
public:
    // The ring holds capacity bytes (at least 1). The completion, when
    // given, must outlive the stream.
    file_write_stream(file_worker& worker, CFile& file, size_t capacity,
                      file_write_completion* completion = nullptr);
    // finish()
    ~file_write_stream();
    file_write_stream(const file_write_stream&) = delete;
    file_write_stream& operator=(const file_write_stream&) = delete;

    // Audio thread: the bytes join the ring whole, or not at all (false:
    // no room, or the stream has failed). Never blocks, locks or allocates.
    bool append(const void* bytes, size_t count) noexcept;
    // The same, but waits up to `limit` for room (offline rendering only).
    bool append_waiting(const void* bytes, size_t count,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) noexcept;
    // Audio thread: nothing more is appended; the worker completes the file
    // once it has written what came before. Never blocks.
    void request_completion() noexcept;
    // Offline rendering only: waits up to `limit` for that completion.
    bool wait_completed(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) noexcept;
    // Any thread: the completion has run.
    bool completed() const noexcept { return completed_.load(std::memory_order_acquire); }
    // Any thread: a write to the file failed.
    bool failed() const noexcept { return failed_.load(std::memory_order_acquire); }
    // Bytes the worker has written into the file (none of those dropped
    // after a failure).
    uint64_t bytes_written() const noexcept { return written_.load(std::memory_order_acquire); }
    size_t capacity() const noexcept { return capacity_; }

    // Waits until the worker has written every appended byte (or failed),
    // and has run a completion asked for, then lets go of the file. Without
    // a running worker the calling thread writes them; a completion not yet
    // run runs here. Answers whether every byte reached the file. A second
    // call answers the same.
    bool finish();

private:
    bool serve() override;
    bool write_some();
    // Once every byte is written: the completion, once.
    void complete();

    file_worker* worker_;
    CFile& file_;
    const size_t capacity_;
    file_write_completion* completion_;
    std::unique_ptr<uint8_t[]> ring_;
    std::atomic<uint64_t> head_{0};    // bytes appended; the audio thread's
    std::atomic<uint64_t> tail_{0};    // bytes taken from the ring; the worker's
    std::atomic<uint64_t> written_{0}; // of those, bytes in the file
    std::atomic<bool> failed_{false};
    std::atomic<bool> completion_requested_{false};
    std::atomic<bool> completed_{false};
    bool finished_ = false;
};
