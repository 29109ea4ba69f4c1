/*
 * Packs bars back to back into one event vector and passes whole snapshots between two threads by
 * trading buffer indices.
 */
#include "engine/pattern_snapshot.h"

void pattern_snapshot::add_pattern(const std::vector<MidiEvent>& bar, int32_t length) {
    pattern p;
    p.first_event = static_cast<int32_t>(events.size());
    p.event_count = static_cast<int32_t>(bar.size());
    p.length = length;
    events.insert(events.end(), bar.begin(), bar.end());
    patterns.push_back(p);
}

const MidiEvent* pattern_snapshot::bar_events(int32_t number, int32_t& count, int32_t& length) const {
    count = 0;
    length = empty_bar_ticks;
    if (number < 0 || static_cast<size_t>(number) >= patterns.size()) return nullptr;
    const pattern& p = patterns[static_cast<size_t>(number)];
    if (p.first_event < 0 || p.event_count < 0 ||
        static_cast<size_t>(p.first_event) + static_cast<size_t>(p.event_count) > events.size())
        return nullptr;
    count = p.event_count;
    length = p.length < 1 ? empty_bar_ticks : p.length;
    return events.data() + p.first_event;
}

void pattern_snapshot_exchange::publish() {
    // From the start, back_ 0 and middle_ 1 become back_ 1 and middle_ 4. The buffer received
    // still holds its older contents, and add_pattern() appends to them.
    back_ = middle_.exchange(back_ | fresh, std::memory_order_acq_rel) & ~fresh;
}

const pattern_snapshot* pattern_snapshot_exchange::take_newest() {
    if (!(middle_.load(std::memory_order_acquire) & fresh)) return nullptr;
    // Before the first take the spare index 2 goes in, so middle_ 4 yields front_ 0 and leaves 2,
    // without the fresh bit.
    const int mine = front_ < 0 ? spare_front_ : front_;
    front_ = middle_.exchange(mine, std::memory_order_acq_rel) & ~fresh;
    ++takes_;
    return &buffers_[front_];
}
