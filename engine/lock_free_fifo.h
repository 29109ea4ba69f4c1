#pragma once
// Single-producer, single-consumer byte ring between two threads.
//
// The writer appends the bytes of one message and then publishes them all at
// once with send(); the reader sees only published bytes, so it never meets
// half a message. A message that does not fit is dropped whole: the bytes
// written for it so far are taken back, send() answers false and the drop is
// counted. The reader never waits: a read beyond the published bytes answers
// zeros at once.
//
// Indexes run from 1 to size: an access uses position = index % size and
// stores position + 1 afterwards. The ring holds at most size - 1 bytes.

#include <atomic>
#include <cstdint>
#include <memory>

class lock_free_fifo {
public:
    // A writer that finds no room sleeps wait_ms up to wait_tries times, then
    // calls on_full() and looks once more before it drops the message. Rings
    // written by the audio thread pass wait_tries 0.
    lock_free_fifo(int size, int wait_tries, int wait_ms);
    virtual ~lock_free_fifo();
    lock_free_fifo(const lock_free_fifo&) = delete;
    lock_free_fifo& operator=(const lock_free_fifo&) = delete;

    // Writer thread. write answers false once the message under way is lost;
    // later writes of that message are ignored until send() or abandon().
    bool write(int count, const void* bytes);
    // Publishes the message under way. False when it was dropped: nothing is
    // published and the ring's hook does not run.
    virtual bool send();
    // Takes back the bytes written since the last send().
    void abandon();
    int unsent_bytes() const;

    // Reader thread. read copies up to count published bytes and answers how
    // many it copied; the rest of the buffer is zero-filled.
    int read(int count, void* bytes);
    int readable() const;
    bool has_unread() const { return readable() > 0; }
    // Skips every published byte (a reader emptying an overflowing ring).
    void discard_unread();

    int size() const { return size_; }
    uint32_t dropped_messages() const { return dropped_.load(std::memory_order_relaxed); }
    int read_index() const { return read_.load(std::memory_order_acquire); }
    int write_index() const { return write_; }
    int published_index() const { return published_.load(std::memory_order_acquire); }

protected:
    // Called on the writer's thread when a writer gives up waiting for room.
    virtual void on_full() {}

private:
    int free_bytes() const;
    void drop_message();

    const int size_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::atomic<int> read_;      // owned by the reader
    int write_;                  // owned by the writer; includes unsent bytes
    std::atomic<int> published_; // written by the writer, read by the reader
    const int wait_tries_;
    const int wait_ms_;
    bool dropping_ = false; // the message under way has been dropped
    std::atomic<uint32_t> dropped_{0};
};
