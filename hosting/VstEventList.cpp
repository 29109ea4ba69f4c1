/*
 * Holds a growable array of event pointers inside a record laid out for a plug-in. The constructor
 * makes the first block, so Add and Clear always find one; Add replaces it through Reserve when
 * full, and the destructor empties it before freeing it.
 */
#include "hosting/VstEventList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

VstEvent** VstEventList::slots() const {
    return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(block_) + offsetof(VstEvents, events));
}

VstEventList::VstEventList(ownership events) : ownership_(events) {
    Reserve(10);
}

VstEventList::~VstEventList() {
    Clear();
    ::operator delete(block_);
}

void VstEventList::Reserve(int n) {
    const int count = block_ ? block_->numEvents : 0;
    n = std::max(n, count);
    const size_t bytes = vst_events_size(static_cast<size_t>(n));
    auto* fresh = static_cast<VstEvents*>(::operator new(bytes));
    std::memset(fresh, 0, bytes);
    VstEvent** old = block_ ? slots() : nullptr;
    if (old) fresh->numEvents = count;
    VstEvents* previous = block_;
    // slots() reads block_, so the old array's address is taken before this switch and the copy
    // below lands in the new one.
    block_ = fresh;
    if (old) std::copy(old, old + count, slots());
    ::operator delete(previous);
    capacity_ = n;
}

void VstEventList::Add(VstEvent* event) {
    // With ten held and room for ten, the eleventh event first raises the room to twenty.
    if (block_->numEvents == capacity_) Reserve(capacity_ + 10);
    slots()[block_->numEvents++] = event;
}

void VstEventList::Clear() {
    // Every event record is trivially destructible: its storage goes back
    // the way new took it, whatever its record type.
    VstEvent** held = slots();
    for (int i = 0; i < block_->numEvents; ++i) {
        if (ownership_ == owned) ::operator delete(static_cast<void*>(held[i]));
        held[i] = nullptr;
    }
    block_->numEvents = 0;
}
