#pragma once
// A float array a document module owns and its engine half fills (the
// analyser's spectrum and bands, GenProg's spectrograms). The engine stores
// with relaxed atomics while the panel may paint; the panel reads after the
// module's "refr", so a picture may mix two results but never tears a value.
//
// Made and sized on the UI thread before the engine opens; get and set from
// any thread.

#include <atomic>
#include <cstddef>
#include <memory>

class display_array {
public:
    explicit display_array(size_t size = 0);
    display_array(const display_array&) = delete;
    display_array& operator=(const display_array&) = delete;

    size_t size() const { return size_; }
    float get(size_t i) const { return values_[i].load(std::memory_order_relaxed); }
    void set(size_t i, float v) { values_[i].store(v, std::memory_order_relaxed); }
    // Every value to v.
    void fill(float v);

private:
    std::unique_ptr<std::atomic<float>[]> values_;
    size_t size_ = 0;
};
