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
// Threads: construction, finish and destruction on the build thread;
// append on the audio thread (one writer); the worker writes.

#include "engine/file_worker.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class CFile;

class file_write_stream : private file_worker_client {
public:
    // The ring holds capacity bytes (at least 1).
    file_write_stream(file_worker& worker, CFile& file, size_t capacity);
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
    // Any thread: a write to the file failed.
    bool failed() const noexcept { return failed_.load(std::memory_order_acquire); }
    // Bytes the worker has handed to the file.
    uint64_t bytes_written() const noexcept { return tail_.load(std::memory_order_acquire); }
    size_t capacity() const noexcept { return capacity_; }

    // Waits until the worker has written every appended byte (or failed),
    // then lets go of the file. Without a running worker the calling thread
    // writes them. Answers whether every byte reached the file. A second
    // call answers the same.
    bool finish();

private:
    bool serve() override;
    bool write_some();

    file_worker* worker_;
    CFile& file_;
    const size_t capacity_;
    std::unique_ptr<uint8_t[]> ring_;
    std::atomic<uint64_t> head_{0}; // bytes appended; the audio thread's
    std::atomic<uint64_t> tail_{0}; // bytes written; the worker's
    std::atomic<bool> failed_{false};
    bool finished_ = false;
};
