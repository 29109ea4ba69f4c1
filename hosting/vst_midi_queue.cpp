/*
 * A ring kept as head and count, so that full and empty cannot look alike.
 */
#include "hosting/vst_midi_queue.h"

bool vst_midi_queue::push(uint32_t time, uint32_t message) {
    if (count_ == capacity) {
        ++dropped_;
        return false;
    }
    entries_[(head_ + count_) % capacity] = {time, message};
    ++count_;
    return true;
}

void vst_midi_queue::pop() {
    if (count_ == 0) return;
    head_ = (head_ + 1) % capacity;
    --count_;
}

// The entries stay in place; dropped_ keeps counting.
void vst_midi_queue::clear() {
    head_ = 0;
    count_ = 0;
}
