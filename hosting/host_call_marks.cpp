/*
 * Sets a parameter's bit before the summary mark, so whoever takes the summary also sees the bit.
 */
#include "hosting/host_call_marks.h"

void host_call_marks::mark_automate(int index) {
    if (index < 0 || index >= automate_count) return;
    // Index 130 is bit 2 of word 2.
    automated_[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_acq_rel);
    pending_.store(true, std::memory_order_release);
}

void host_call_marks::clear() {
    pending_.store(false);
    idle_.store(false);
    display_.store(false);
    for (auto& w : automated_) w.store(0);
}
