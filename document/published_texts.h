#pragma once
// Copies of a control's text slots for the engine. The UI thread keeps the
// texts it edits; for every change it publishes an immutable copy, which
// the engine copies in turn (sharing its buffer, so reading never
// allocates) and never sees change under it. A replaced copy is deleted as
// soon as no read can still be holding it.
//
// Threads: publish, resize and the destructor on the UI thread; read on one
// engine thread at a time (the audio thread, or a direct drain).

#include "framework/CString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class published_texts {
public:
    published_texts() = default;
    ~published_texts();
    published_texts(const published_texts&) = delete;
    published_texts& operator=(const published_texts&) = delete;

    // n empty slots; only while no engine reads.
    void resize(int n);
    int size() const { return count_; }
    // Nothing for a slot outside 0..size()-1.
    void publish(int slot, const CString& text);
    // The empty text for a slot outside.
    CString read(int slot) const;

private:
    void reclaim();

    std::unique_ptr<std::atomic<const CString*>[]> slots_;
    int count_ = 0;
    // Odd while a read is under way.
    mutable std::atomic<uint32_t> reads_{0};
    // Replaced copies a read may hold, with the count seen when replaced.
    std::vector<std::pair<const CString*, uint32_t>> retired_;
};
