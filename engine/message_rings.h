#pragma once
// The three rings that carry all cross-thread traffic. Each takes two hooks
// from its owner: one run after every published message, one run when a
// writer gives up waiting for room. Hooks run on the writer's thread.

#include "engine/lock_free_fifo.h"

#include <functional>
#include <utility>

class hooked_fifo : public lock_free_fifo {
public:
    using hook = std::function<void()>;
    using lock_free_fifo::lock_free_fifo;

    // Owner set-up, before the first message.
    void set_hooks(hook on_send, hook on_full) {
        on_send_ = std::move(on_send);
        on_full_ = std::move(on_full);
    }

    bool send() override {
        if (!lock_free_fifo::send()) return false;
        if (on_send_) on_send_();
        return true;
    }

protected:
    void on_full() override {
        if (on_full_) on_full_();
    }

private:
    hook on_send_;
    hook on_full_;
};

// UI thread to engine. The engine's hooks: schedule or run the drain; when the
// ring stays full for 0.5 s (50 x 10 ms), drain it on the writer's thread.
class ui_to_dsp_que : public hooked_fifo {
public:
    static constexpr int default_size = 16384;
    explicit ui_to_dsp_que(int size = default_size, int wait_tries = 50, int wait_ms = 10)
        : hooked_fifo(size, wait_tries, wait_ms) {}
};

// Host automation to engine. The engine's send hook flags the next block's
// drain while audio is alive; otherwise messages wait in the ring. No full
// hook. Hosts write it from their audio thread too, so a writer never
// waits for room: a message that does not fit is dropped whole.
class que_automation_to_dsp : public hooked_fifo {
public:
    static constexpr int default_size = 2048;
    explicit que_automation_to_dsp(int size = default_size, int wait_tries = 0, int wait_ms = 0)
        : hooked_fifo(size, wait_tries, wait_ms) {}
};

// Engine to UI thread. The writer is the audio thread, so it never waits: a
// message that does not fit is dropped and counted at once. The full hook
// runs on the audio thread too, so it may only raise a mark; the UI thread
// empties the ring on its own side (discard_unread).
class dsp_to_ui_que : public hooked_fifo {
public:
    static constexpr int default_size = 10000;
    explicit dsp_to_ui_que(int size = default_size) : hooked_fifo(size, 0, 0) {}
};
