#pragma once
// The handshake between the host's audio calls and every road that replaces
// or deletes the engine: the host's suspend and resume, and the document's
// engine stops and restarts. An engine is only deleted while the gate is
// closed and no audio call is inside, so the audio thread never runs an
// engine that is going away.
//
// Audio thread, every process call:
//     audio_call_gate::call in(app.GetAudioGate());
//     if (!in.may_run()) return;      // closed: leave the buffers alone
//     ... run the engine ...
// Host or UI thread, before touching the engine:
//     gate.close();                   // running cleared, waits for the call to leave
//     ... close, delete, rebuild ...
//     gate.open();                    // running set: audio calls run again
//
// Both marks are sequentially consistent atomics: the audio side marks
// itself busy before it tests running, the other side clears running before
// it tests busy, so one of them always sees the other. Neither side locks;
// the closing side yields or sleeps while it waits.

#include <atomic>
#include <functional>

class audio_call_gate {
public:
    // One audio call: busy from construction to destruction.
    class call {
    public:
        explicit call(audio_call_gate& gate) noexcept : gate_(gate), may_run_(gate.enter()) {}
        ~call() { gate_.leave(); }
        call(const call&) = delete;
        call& operator=(const call&) = delete;
        bool may_run() const noexcept { return may_run_; }

    private:
        audio_call_gate& gate_;
        bool may_run_;
    };

    // Audio thread. Marks a call inside, then answers whether the gate is
    // open. Every enter is paired with a leave, whatever it answered.
    bool enter() noexcept;
    void leave() noexcept;

    // Host or UI thread.
    void open() noexcept { running_.store(true); }
    bool is_open() const noexcept { return running_.load(); }
    bool is_busy() const noexcept { return busy_.load() != 0; }

    // Clears running and waits, yielding between polls, until no audio call
    // is inside. The host's road: it waits as long as it takes.
    void close() noexcept;
    // The same with a bound: up to max_waits sleeps of wait_ms, running
    // between_waits before each. False when a call is still inside at the end
    // (running stays cleared; the caller decides what to put back).
    bool close_within(int max_waits, int wait_ms, const std::function<void()>& between_waits);

private:
    std::atomic<bool> running_{false};
    std::atomic<int> busy_{0}; // audio calls inside (one per audio thread)
};
