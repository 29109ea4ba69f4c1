#pragma once
// The MIDI a hosted plug-in has yet to be handed: (time, message) pairs in
// arrival order in a fixed ring, so queueing never allocates. When the ring
// is full the newest message is dropped and counted. One thread (the
// engine's).

#include <cstdint>

class vst_midi_queue {
public:
    static constexpr int capacity = 1024;

    struct entry {
        uint32_t time;    // absolute sample time
        uint32_t message; // status in bits 0-7, data bytes in 8-15 and 16-23
    };

    // False when full (the message is dropped and counted).
    bool push(uint32_t time, uint32_t message);
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    const entry& front() const { return entries_[head_]; }
    void pop();
    void clear();
    uint32_t dropped() const { return dropped_; }

private:
    entry entries_[capacity] = {};
    int head_ = 0;
    int count_ = 0;
    uint32_t dropped_ = 0;
};
