#pragma once
// The growing block of VST events handed to a plug-in with
// effProcessEvents: laid out as the published VstEvents record of this
// platform (a 32-bit count, a reserved word, then the event pointers), room
// for ten events at first and ten more whenever it is full. The block owns
// the events it holds, unless made borrowed: then their owner (a pool) keeps
// them and Clear only forgets them. One thread at a time (the audio thread,
// as a rule).

#include "framework/vst2/vst2_abi.h"

class VstEventList {
public:
    enum ownership { owned, borrowed };

    explicit VstEventList(ownership events = owned);
    ~VstEventList();
    VstEventList(const VstEventList&) = delete;
    VstEventList& operator=(const VstEventList&) = delete;

    // A new block with room for n pointers, holding the count and the
    // pointers of the old one (n below the count keeps the count's room).
    void Reserve(int n);
    // Takes the event over: made with new, of any of the event records.
    // Grows by ten when full.
    void Add(VstEvent* event);
    // Deletes every held event (forgets them when borrowed); the count
    // becomes 0.
    void Clear();
    bool IsEmpty() const { return GetCount() == 0; }
    int GetCount() const { return block_->numEvents; }
    int GetCapacity() const { return capacity_; }
    VstEvent* GetAt(int i) const { return slots()[i]; }
    // The block as the plug-in reads it.
    VstEvents* GetEvents() { return block_; }

private:
    // The pointer array, which runs on past the two slots the record declares.
    VstEvent** slots() const;

    ownership ownership_;
    int capacity_ = 0;
    VstEvents* block_ = nullptr;
};
