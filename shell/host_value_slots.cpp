/*
 * Passes the newest value per slot from many threads to one taker without locks. Writers number
 * their call and swap number and payload into the slot as one word; take scans the slots for
 * numbers it has not seen, drops what a direct program change has overtaken and replays the rest
 * in call order. Superseding is a store without a value, which wins over older calls and delivers
 * nothing.
 */
#include "shell/host_value_slots.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t number_mask = 0x7FFFFFFFu;
constexpr uint64_t value_flag = uint64_t(1) << 32;

uint32_t number_of(uint64_t word) {
    return static_cast<uint32_t>(word >> 33);
}

// Call numbers wrap: a is newer than b when it lies less than half the
// number space after it.
bool newer(uint32_t a, uint32_t b) {
    // Works across the wrap: for a = 2 and b = 0x7FFFFFFE the masked difference is 4, so a is
    // newer.
    return a != b && ((a - b) & number_mask) < (number_mask >> 1);
}

} // namespace

// The extra slot is the program's. slots_ is declared before taken_, so its size is known here.
host_value_slots::host_value_slots(int parameter_count)
    : slots_(static_cast<size_t>(std::max(parameter_count, 0)) + 1), taken_(slots_.size(), 0) {
    // A take adds at most one change per slot, so this capacity keeps it from allocating.
    changes_.reserve(slots_.size());
}

uint32_t host_value_slots::next_number() {
    // 0 marks a slot never set.
    uint32_t n = 0;
    while (n == 0) n = (counter_.fetch_add(1, std::memory_order_relaxed) + 1) & number_mask;
    return n;
}

void host_value_slots::store(int slot, uint32_t number, bool has_value, uint32_t payload) {
    const uint64_t word = (uint64_t(number) << 33) | (has_value ? value_flag : 0) | payload;
    std::atomic<uint64_t>& s = slots_[static_cast<size_t>(slot)];
    uint64_t old = s.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so the age check runs again on what the other thread wrote.
    do {
        if (number_of(old) != 0 && !newer(number, number_of(old))) return; // a newer call is there
    } while (!s.compare_exchange_weak(old, word, std::memory_order_release, std::memory_order_relaxed));
    // Set after the word is in place, so a taker that sees the flag also finds the word.
    pending_.store(true, std::memory_order_release);
}

void host_value_slots::set_parameter(int index, float value) {
    if (index < 0 || index >= parameter_count()) return;
    store(index, next_number(), true, std::bit_cast<uint32_t>(value));
}

void host_value_slots::set_program(int program) {
    store(parameter_count(), next_number(), true, static_cast<uint32_t>(program));
}

void host_value_slots::supersede_parameter(int index) {
    if (index < 0 || index >= parameter_count()) return;
    store(index, next_number(), false, 0);
}

void host_value_slots::supersede_all() {
    // With a parameter set as call 5, this as call 6 and another parameter set as call 7, the next
    // take drops 5 and delivers 7.
    const uint32_t n = next_number();
    uint32_t old = floor_.load(std::memory_order_relaxed);
    while ((old == 0 || newer(n, old)) &&
           !floor_.compare_exchange_weak(old, n, std::memory_order_release, std::memory_order_relaxed)) {
    }
    store(parameter_count(), n, false, 0);
}

bool host_value_slots::has_pending_program() const {
    const uint64_t word = slots_.back().load(std::memory_order_acquire);
    return (word & value_flag) && number_of(word) != program_taken_.load(std::memory_order_acquire);
}

void host_value_slots::take(receiver& r) {
    // Cleared before the scan: a store arriving during it raises the flag again and is found next
    // time.
    if (!pending_.exchange(false, std::memory_order_acq_rel)) return;
    const uint32_t floor = floor_.load(std::memory_order_acquire);
    changes_.clear();
    for (size_t i = 0; i < slots_.size(); ++i) {
        const uint64_t word = slots_[i].load(std::memory_order_acquire);
        const uint32_t number = number_of(word);
        if (number == taken_[i]) continue;
        // Recorded even when the word is then dropped, so a later take does not bring it back.
        taken_[i] = number;
        if (i + 1 == slots_.size()) program_taken_.store(number, std::memory_order_release);
        if (!(word & value_flag)) continue;
        if (floor != 0 && newer(floor, number)) continue;
        changes_.push_back({number, static_cast<int>(i), static_cast<uint32_t>(word)});
    }
    // Once taken, the floor has done its work; left standing it would meet
    // wrapped call numbers one day.
    if (floor != 0) {
        // Clears only the floor read above; one raised in the meantime stays for the next take.
        uint32_t f = floor;
        floor_.compare_exchange_strong(f, 0, std::memory_order_acq_rel);
    }
    // Order matters between program and parameters: a value set after a program change has to be
    // applied after it.
    std::sort(changes_.begin(), changes_.end(),
              [](const change& a, const change& b) { return newer(b.number, a.number); });
    const int program_slot = parameter_count();
    for (const change& c : changes_) {
        if (c.index == program_slot)
            r.on_program(static_cast<int>(c.payload));
        else
            r.on_parameter(c.index, std::bit_cast<float>(c.payload));
    }
}
