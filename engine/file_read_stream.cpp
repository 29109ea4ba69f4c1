/*
 * Streams a stretch of a file through a ring of blocks with one writer, serve() on the worker, and
 * one reader, take() on the audio thread. head_ and tail_ only count up; their difference is the
 * number of filled blocks, and the remainder by block_count_ picks the slot. A restart does not
 * empty the ring: it raises a generation number, and take() drops blocks that carry another one.
 */
#include "engine/file_read_stream.h"

#include "framework/CFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

file_read_stream::file_read_stream(file_worker& worker, std::shared_ptr<CFile> file, uint64_t offset,
                                   uint64_t size, int blocks, size_t block_bytes)
    : worker_(worker), file_(std::move(file)), offset_(offset), size_(size),
      block_bytes_(std::max<size_t>(block_bytes, 1)), ring_(std::make_unique<block[]>(std::max(blocks, 2))),
      block_count_(static_cast<uint64_t>(std::max(blocks, 2))) {
    for (uint64_t i = 0; i < block_count_; ++i) ring_[i].bytes = std::make_unique<uint8_t[]>(block_bytes_);
    // Comes last because the worker may call serve() at once, which needs the blocks allocated.
    worker_.add(this);
}

file_read_stream::~file_read_stream() {
    // After this the worker is out of serve(), so the ring and the file can go.
    worker_.remove(this);
}

void file_read_stream::restart(uint64_t position) noexcept {
    // Without restarted_, a first read at 0 would match the initial expected_ and the worker would
    // never be told to start.
    if (restarted_ && position == expected_) return;
    restarted_ = true;
    expected_ = position;
    wanted_position_.store(position, std::memory_order_relaxed);
    // The release store publishes the position written just before it; serve() loads the two in
    // the opposite order.
    wanted_generation_.store(++generation_, std::memory_order_release);
    worker_.wake();
}

size_t file_read_stream::take(uint8_t* out, size_t count) noexcept {
    size_t copied = 0;
    uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    while (copied < count && tail != head) {
        const block& b = ring_[tail % block_count_];
        const uint64_t end = b.position + b.length;
        if (b.generation != generation_ || end <= expected_ || b.position > expected_) {
            // Another generation's, or bytes the reader has passed already.
            ++tail;
            continue;
        }
        // A block may begin before the reader's place: one at 16384 with expected_ at 20000 skips
        // 3616 bytes.
        const size_t skip = static_cast<size_t>(expected_ - b.position);
        const size_t n = std::min(b.length - skip, count - copied);
        std::memcpy(out + copied, b.bytes.get() + skip, n);
        copied += n;
        expected_ += n;
        // A block taken only in part stays in the ring for the next call.
        if (skip + n == b.length) ++tail;
    }
    // Hands the slots back only after the copying, since the worker may overwrite them from here
    // on.
    tail_.store(tail, std::memory_order_release);
    return copied;
}

size_t file_read_stream::read(uint64_t position, void* out, size_t count) noexcept {
    restart(position);
    auto* bytes = static_cast<uint8_t*>(out);
    size_t got = take(bytes, count);
    if (got < count) {
        std::memset(bytes + got, 0, count - got);
        // Bytes beyond the stretch are not missing: there are none.
        const uint64_t from = expected_;
        const uint64_t to = position + count;
        const uint64_t end = std::min(to, size_);
        // With size_ 1000, a read of 200 at 900 that got 60 counts 40 missing (960 to 1000); the
        // 100 past the end are not counted.
        if (end > from) missing_.fetch_add(end - from, std::memory_order_acq_rel);
        // The reader moves on past the gap, so the next read in order is no restart, and blocks
        // that arrive late for the gap are dropped by take().
        expected_ = to;
    }
    worker_.wake();
    return got;
}

size_t file_read_stream::read_waiting(uint64_t position, void* out, size_t count,
                                      std::chrono::milliseconds limit) noexcept {
    restart(position);
    auto* bytes = static_cast<uint8_t*>(out);
    // Clipped to the stretch, so that it never waits for bytes past the end.
    const size_t wanted = position >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size_ - position));
    size_t got = take(bytes, wanted);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got < wanted && !read_failed() && worker_.is_running() && std::chrono::steady_clock::now() < deadline) {
        worker_.wake();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        got += take(bytes + got, wanted - got);
    }
    // expected_ already stands at position + got, so this does not restart; it takes what came
    // last, zeros the remainder and counts it.
    return got + read(position + got, bytes + got, count - got);
}

bool file_read_stream::serve() {
    const uint32_t g = wanted_generation_.load(std::memory_order_acquire);
    if (g != fill_generation_) {
        fill_generation_ = g;
        fill_position_ = wanted_position_.load(std::memory_order_relaxed);
        filling_ = true;
    }
    if (!filling_ || fill_position_ >= size_) return false;
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= block_count_) return false;
    block& b = ring_[head % block_count_];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block_bytes_, size_ - fill_position_));
    size_t got = 0;
    try {
        file_->Seek(static_cast<int64_t>(offset_ + fill_position_), CFile::begin);
        got = file_->Read(b.bytes.get(), want);
    } catch (const std::exception&) {
        got = 0;
    }
    if (got == 0) {
        // The file ends early or cannot be read: the rest reads as zeros.
        read_failed_.store(true, std::memory_order_release);
        // Filling stays off until a restart brings a new generation.
        filling_ = false;
        return false;
    }
    // The number loaded at the top, not a fresh one: if the reader restarted during the file read,
    // this block must look outdated.
    b.generation = g;
    b.position = fill_position_;
    b.length = got;
    head_.store(head + 1, std::memory_order_release);
    fill_position_ += got;
    return true;
}
