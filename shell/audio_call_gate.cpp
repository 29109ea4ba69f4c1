/*
 * Counts audio calls going in and out, and lets a closing thread clear the running mark and then
 * poll that count until it reaches zero.
 */
#include "shell/audio_call_gate.h"

#include "framework/os.h"

bool audio_call_gate::enter() noexcept {
    busy_.fetch_add(1);
    return running_.load();
}

void audio_call_gate::leave() noexcept {
    busy_.fetch_sub(1);
}

void audio_call_gate::close() noexcept {
    running_.store(false);
    while (busy_.load() != 0) qv::yield_thread();
}

bool audio_call_gate::close_within(int max_waits, int wait_ms, const std::function<void()>& between_waits) {
    running_.store(false);
    for (int i = 0; i < max_waits && busy_.load() != 0; ++i) {
        if (between_waits) between_waits();
        // The callback may have given the last call time to leave, so the count is read again
        // before sleeping.
        if (busy_.load() == 0) break;
        qv::sleep_ms(wait_ms);
    }
    return busy_.load() == 0;
}
