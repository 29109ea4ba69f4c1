#pragma once
// The host's last word for each parameter and for the program, kept until
// the next engine block applies it. Hosts set values from any thread, from
// several at once and many times between two blocks. Every call takes a
// number from one counter; a slot keeps only the newest call's value (the
// number and the value share one atomic word, so writers never tear it and
// an older call never replaces a newer one). At the start of a block the
// audio thread takes what changed since the last block, in the order the
// calls were made, and applies it: a burst of any length ends on its last
// value, and the values wait for as long as no block runs (also from resume
// to the first block of a new engine).
//
// The UI thread sets values and programs directly; those leave older host
// words behind: a direct parameter change its own slot's, a direct program
// change every slot's (the program brings its own values).
//
// Threads: the set and supersede calls on any thread (no lock, no
// allocation, no wait); take on one thread at a time (the audio thread,
// inside a block).

#include <atomic>
#include <cstdint>
#include <vector>

class host_value_slots {
public:
    class receiver {
    public:
        virtual void on_parameter(int index, float value) = 0;
        virtual void on_program(int program) = 0;

    protected:
        ~receiver() = default;
    };

    explicit host_value_slots(int parameter_count);
    host_value_slots(const host_value_slots&) = delete;
    host_value_slots& operator=(const host_value_slots&) = delete;

    int parameter_count() const { return static_cast<int>(slots_.size()) - 1; }

    // An index outside 0..parameter_count()-1 is ignored.
    void set_parameter(int index, float value);
    void set_program(int program);
    void supersede_parameter(int index);
    void supersede_all();

    // Whether a program set from another thread waits for take (any
    // thread; a hint that may be stale by the time it is read).
    bool has_pending_program() const;
    // Hands every change since the last take to the receiver, oldest call
    // first: the parameters' values and the program.
    void take(receiver& r);

private:
    struct change {
        uint32_t number;
        int index;
        uint32_t payload;
    };

    uint32_t next_number();
    void store(int slot, uint32_t number, bool has_value, uint32_t payload);

    // Per slot: call number (31 bits) << 33 | has value << 32 | payload.
    std::vector<std::atomic<uint64_t>> slots_; // the parameters, then the program
    std::atomic<uint32_t> counter_{0};
    std::atomic<uint32_t> floor_{0}; // older values give way to a direct program change
    std::atomic<bool> pending_{false};
    std::atomic<uint32_t> program_taken_{0};
    // The taking thread's.
    std::vector<uint32_t> taken_;
    std::vector<change> changes_;
};
