#pragma once
// One host call at a time on the UI side of the library's instances: the
// editor's open, idle and close, the effect's idle, its chunk and program
// calls, the values the host sets on the UI thread, suspend and resume, and
// construction and destruction. Hosts make these calls on more than one
// thread (a loader thread constructs, a GUI thread of the host's own opens,
// idles and closes the editor); the panels, the window layer they share and
// the messages pumped to them are touched by one such call at a time, and a
// call on one thread waits until the call in progress on another has ended.
//
// Nests on one thread (a host that answers a callback with another call).
// The audio calls never take it.

class ui_call_lock {
public:
    ui_call_lock();
    ~ui_call_lock();
    ui_call_lock(const ui_call_lock&) = delete;
    ui_call_lock& operator=(const ui_call_lock&) = delete;

    // The calling thread is inside such a call.
    static bool held_here();
};
