/*
 * Moves bytes from one writer thread to one reader thread without a lock. write() copies into the
 * ring and moves only the writer's own index; send() then stores that index where the reader can
 * see it, and read() frees the space by storing its index in turn. Each of those two stores is a
 * release that the other side loads with acquire, so the bytes are settled before the index that
 * covers them is seen.
 */
#include "engine/lock_free_fifo.h"

#include "framework/os.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Index form (1..size) of a position (0..size-1).
int index_of(int position, int size) {
    // In a ring of 8, position 0 is stored as 8, and 8 % 8 leads back to 0.
    return position == 0 ? size : position;
}
} // namespace

lock_free_fifo::lock_free_fifo(int size, int wait_tries, int wait_ms)
    : size_(size), read_(size), write_(size), published_(size), wait_tries_(std::max(0, wait_tries)),
      wait_ms_(std::max(0, wait_ms)) {
    if (size < 2) throw std::invalid_argument("lock_free_fifo: size below 2");
    // Left uncleared: only published bytes are ever read, and pages the
    // ring has not reached yet cost nothing.
    buffer_.reset(new unsigned char[static_cast<size_t>(size)]);
}

lock_free_fifo::~lock_free_fifo() = default;

int lock_free_fifo::free_bytes() const {
    int r = read_.load(std::memory_order_acquire) % size_;
    int w = write_ % size_;
    // One byte stays free so that equal positions can only mean empty. With size 8, read at 6 and
    // write at 1, used is 3 and 4 bytes are free.
    int used = (w - r + size_) % size_;
    return size_ - 1 - used;
}

int lock_free_fifo::unsent_bytes() const {
    int p = published_.load(std::memory_order_relaxed) % size_;
    return (write_ % size_ - p + size_) % size_;
}

void lock_free_fifo::drop_message() {
    write_ = published_.load(std::memory_order_relaxed);
    dropping_ = true;
}

bool lock_free_fifo::write(int count, const void* bytes) {
    if (dropping_) return false;
    if (count <= 0) return true;
    if (count > free_bytes()) {
        // A message longer than the ring can ever hold is not worth a wait.
        if (unsent_bytes() + count > size_ - 1) {
            drop_message();
            return false;
        }
        for (int i = 0; i < wait_tries_ && count > free_bytes(); ++i) qv::sleep_ms(wait_ms_);
        if (count > free_bytes()) {
            on_full();
            // The hook may have emptied the ring, so the room is measured afresh.
            if (count > free_bytes()) {
                drop_message();
                return false;
            }
        }
    }
    const auto* src = static_cast<const unsigned char*>(bytes);
    int w = write_ % size_;
    // A block that crosses the end is copied in two parts: with size 8, w 6 and count 4, two bytes
    // go to the end, two to the start, and write_ becomes 2.
    int first = std::min(count, size_ - w);
    std::memcpy(buffer_.get() + w, src, static_cast<size_t>(first));
    if (count > first) std::memcpy(buffer_.get(), src + first, static_cast<size_t>(count - first));
    write_ = index_of((w + count) % size_, size_);
    return true;
}

bool lock_free_fifo::send() {
    if (dropping_) {
        dropping_ = false;
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    published_.store(write_, std::memory_order_release);
    return true;
}

// A message already dropped is counted here, since no send() will follow to count it; one merely
// taken back is not.
void lock_free_fifo::abandon() {
    write_ = published_.load(std::memory_order_relaxed);
    if (dropping_) dropped_.fetch_add(1, std::memory_order_relaxed);
    dropping_ = false;
}

int lock_free_fifo::readable() const {
    int p = published_.load(std::memory_order_acquire) % size_;
    int r = read_.load(std::memory_order_acquire) % size_;
    return (p - r + size_) % size_;
}

int lock_free_fifo::read(int count, void* bytes) {
    if (count <= 0) return 0;
    auto* dst = static_cast<unsigned char*>(bytes);
    int n = std::min(count, readable());
    int r = read_.load(std::memory_order_acquire) % size_;
    int first = std::min(n, size_ - r);
    std::memcpy(dst, buffer_.get() + r, static_cast<size_t>(first));
    if (n > first) std::memcpy(dst + first, buffer_.get(), static_cast<size_t>(n - first));
    // Stored only after the copy, because the writer may reuse the space as soon as it sees the
    // new index.
    if (n > 0) read_.store(index_of((r + n) % size_, size_), std::memory_order_release);
    if (n < count) std::memset(dst + n, 0, static_cast<size_t>(count - n));
    return n;
}

void lock_free_fifo::discard_unread() {
    read_.store(published_.load(std::memory_order_acquire), std::memory_order_release);
}
