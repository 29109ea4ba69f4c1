/*
 * Swaps immutable text copies into atomic slots and puts off deleting a replaced copy until the
 * reader has let go of it. The reader raises one counter on entry and again on exit, so an odd
 * count means busy. Each later publish compares that counter with the value stored beside every
 * retired copy.
 */
#include "document/published_texts.h"

published_texts::~published_texts() {
    resize(0);
}

void published_texts::resize(int n) {
    for (int i = 0; i < count_; ++i) delete slots_[static_cast<size_t>(i)].load(std::memory_order_relaxed);
    for (auto& r : retired_) delete r.first;
    retired_.clear();
    slots_.reset();
    count_ = n > 0 ? n : 0;
    if (count_ == 0) return;
    slots_ = std::make_unique<std::atomic<const CString*>[]>(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) slots_[static_cast<size_t>(i)].store(nullptr, std::memory_order_relaxed);
}

void published_texts::publish(int slot, const CString& text) {
    if (slot < 0 || slot >= count_) return;
    // The swap comes before the count is loaded; the other way round, a read starting in between
    // could take the old pointer unnoticed.
    const CString* old = slots_[static_cast<size_t>(slot)].exchange(new CString(text), std::memory_order_seq_cst);
    if (old) {
        // A read that starts after the exchange sees the new copy; an even
        // count means none is under way now.
        const uint32_t seen = reads_.load(std::memory_order_seq_cst);
        if (seen & 1u)
            retired_.emplace_back(old, seen);
        else
            delete old;
    }
    reclaim();
}

void published_texts::reclaim() {
    if (retired_.empty()) return;
    const uint32_t now = reads_.load(std::memory_order_acquire);
    // A copy retired at count 5 stays while the count is still 5; at 6 that read has ended.
    std::erase_if(retired_, [now](const std::pair<const CString*, uint32_t>& r) {
        if (r.second == now) return false;
        delete r.first;
        return true;
    });
}

CString published_texts::read(int slot) const {
    if (slot < 0 || slot >= count_) return CString();
    reads_.fetch_add(1, std::memory_order_seq_cst);
    const CString* p = slots_[static_cast<size_t>(slot)].load(std::memory_order_seq_cst);
    CString copy = p ? *p : CString();
    // Must follow the copying, since this release step lets the UI thread delete the source.
    reads_.fetch_add(1, std::memory_order_release);
    return copy;
}
