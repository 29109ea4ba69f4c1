#pragma once
// Playback through the file worker: the worker reads a stretch of a file
// (a WAV file's data) ahead of the audio thread into a ring of blocks, and
// the audio thread takes the bytes in order. A read at another place than
// where the last one ended restarts the stream there; restart() asks for a
// place early (a player that jumps into bytes it keeps in memory names the
// place where it will leave them), so the worker has them ready in time.
//
// Bytes the worker has not delivered yet read as zeros, counted in
// missing_bytes(); the stream carries on after them, so a late worker costs
// a gap and never a wait. read_waiting() waits for them instead (offline
// rendering only).
//
// The source file is shared by the clones of one player (the worker is
// their only user once they stream); positions are offsets into the
// stretch [0, size).
//
// Threads: construction and destruction on the build thread; read,
// read_waiting and restart on the audio thread (one reader); the worker
// fills.

#include "engine/file_worker.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class CFile;

class file_read_stream final : private file_worker_client {
public:
    static constexpr size_t default_block_bytes = 16 * 1024;
    static constexpr int default_blocks = 16;

    // The stretch starts at byte `offset` of the file and holds size bytes.
    // The stream waits for its first restart or read before it fills.
    file_read_stream(file_worker& worker, std::shared_ptr<CFile> file, uint64_t offset, uint64_t size,
                     int blocks = default_blocks, size_t block_bytes = default_block_bytes);
    ~file_read_stream();
    file_read_stream(const file_read_stream&) = delete;
    file_read_stream& operator=(const file_read_stream&) = delete;

    // Audio thread. From now on bytes from position on are wanted.
    void restart(uint64_t position) noexcept;
    // Audio thread. The bytes [position, position + count) into out; those
    // not delivered yet (or beyond the stretch) are zeros. Answers how many
    // came from the file.
    size_t read(uint64_t position, void* out, size_t count) noexcept;
    // The same, but waits up to `limit` for the worker (offline rendering).
    size_t read_waiting(uint64_t position, void* out, size_t count,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) noexcept;

    // Any thread: bytes that read as zeros because the worker was late, and
    // whether a file read failed.
    uint64_t missing_bytes() const noexcept { return missing_.load(std::memory_order_acquire); }
    bool read_failed() const noexcept { return read_failed_.load(std::memory_order_acquire); }
    uint64_t size() const noexcept { return size_; }

private:
    struct block {
        uint32_t generation = 0;
        uint64_t position = 0;
        size_t length = 0;
        std::unique_ptr<uint8_t[]> bytes;
    };

    bool serve() override;
    // Takes what the ring holds for the reader's place; answers the bytes
    // copied (from the start of out).
    size_t take(uint8_t* out, size_t count) noexcept;

    file_worker& worker_;
    std::shared_ptr<CFile> file_;
    const uint64_t offset_;
    const uint64_t size_;
    const size_t block_bytes_;
    std::unique_ptr<block[]> ring_;
    const uint64_t block_count_;
    std::atomic<uint64_t> head_{0}; // blocks filled; the worker's
    std::atomic<uint64_t> tail_{0}; // blocks taken; the reader's

    // Reader -> worker: the place wanted, under a generation number.
    std::atomic<uint64_t> wanted_position_{0};
    std::atomic<uint32_t> wanted_generation_{0};

    // Reader only.
    uint32_t generation_ = 0;
    uint64_t expected_ = 0; // the next byte the reader will take
    bool restarted_ = false;

    // Worker only.
    uint32_t fill_generation_ = 0;
    uint64_t fill_position_ = 0;
    bool filling_ = false;

    std::atomic<uint64_t> missing_{0};
    std::atomic<bool> read_failed_{false};
};
