#pragma once
// What a nested plug-in asked for on a thread other than its wrapper's UI
// thread (automation, idle calls, a changed display): marks, set from any
// thread without waiting, that the UI thread takes and acts on in its next
// message pump. A mark set twice before it is taken is acted on once.

#include <atomic>
#include <cstdint>

class host_call_marks {
public:
    // Parameters 0 .. automate_count - 1 can be marked.
    static constexpr int automate_count = 10000;

    void mark_idle() { set(idle_); }
    void mark_display() { set(display_); }
    void mark_automate(int index);
    bool any() const { return pending_.load(std::memory_order_acquire); }

    // UI thread. Each answers whether its mark was set, and clears it.
    bool take_idle() { return idle_.exchange(false, std::memory_order_acq_rel); }
    bool take_display() { return display_.exchange(false, std::memory_order_acq_rel); }
    // Calls f(index) for each marked parameter, in index order.
    template <class F> void take_automated(F&& f);
    // Takes the summary mark; true when some mark may be set.
    bool take_pending() { return pending_.exchange(false, std::memory_order_acq_rel); }
    void clear();

private:
    static constexpr int words = (automate_count + 63) / 64;

    void set(std::atomic<bool>& mark) {
        mark.store(true, std::memory_order_release);
        pending_.store(true, std::memory_order_release);
    }

    std::atomic<bool> pending_{false};
    std::atomic<bool> idle_{false};
    std::atomic<bool> display_{false};
    std::atomic<uint64_t> automated_[words] = {};
};

template <class F> void host_call_marks::take_automated(F&& f) {
    for (int w = 0; w < words; ++w) {
        uint64_t bits = automated_[w].exchange(0, std::memory_order_acq_rel);
        while (bits) {
            const int bit = __builtin_ctzll(bits);
            bits &= bits - 1;
            f(w * 64 + bit);
        }
    }
}
