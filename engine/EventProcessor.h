#pragma once
// The time-ordered event queue, run-list links and sample clock shared by
// every DSP module and the engine driver.
//
// Queue order: ascending timestamp; at equal times every UET_STAT_CHANGE
// comes first, those ordered by the index of their destination plug; other
// kinds keep their order of arrival. A second state change for one connector
// at one time replaces the first.
//
// Engine thread only (the host's audio thread, or the thread that drains the
// UI queue while the engine is not running). No locks.

#include "engine/ug_event.h"

#include <cstdint>

class dsp_engine;
struct connector;
struct event_node;

// Module flag bit: asleep. Events still queue but do not link it.
constexpr uint32_t UGF_SLEEP = 0x80;

class EventProcessor {
public:
    explicit EventProcessor(dsp_engine* engine = nullptr);
    virtual ~EventProcessor();
    EventProcessor(const EventProcessor&) = delete;
    EventProcessor& operator=(const EventProcessor&) = delete;

    // When waiting, asks the engine to link this processor in again.
    virtual void reactivate();
    virtual void run(int /*sample_count*/) {}
    virtual void on_command(int32_t /*command*/, int32_t /*argument*/) {}
    virtual void handle_event(ug_event* /*e*/) {}

    // Takes ownership of e (null is ignored). An event older than the clock
    // takes effect at the clock.
    void add_event(ug_event* e, bool wake);
    void clear_events();
    // Every queued event earlier than time moves to time; the clock becomes
    // time.
    void sync_clock(uint32_t time);
    // Offset of the clock into the current sub-block's sample buffers.
    int block_position() const;

    // An event from this processor's engine pool, or null (no engine, or no
    // memory): posters then drop the post.
    ug_event* new_event(uint32_t timestamp, int32_t kind, int32_t parm1 = 0, int32_t parm2 = 0,
                        intptr_t pointer = 0);
    static void delete_event(ug_event* e);

    // Queue walk for the run loop: head first.
    bool has_events() const { return head_ != nullptr; }
    ug_event* first_event() const;
    ug_event* next_event(const ug_event* e) const;
    // Unlinks the head event; the caller handles it and deletes it.
    ug_event* remove_first_event();
    int event_count() const;

    // While asleep: of the state changes for c that lie before the current
    // sub-block only the newest stays.
    void drop_stale_state_events(const connector* c);
    // Removes every state change that refers to c (the wire is going away).
    void drop_connector_events(const connector* c);

    uint32_t flags = 0;
    bool waiting = false;               // took itself out of the run list with nothing to do
    EventProcessor* previous = nullptr; // run-list links, null when unlinked
    EventProcessor* next = nullptr;
    uint32_t clock = 0; // sample time up to which this processor has run
    dsp_engine* engine;
    int32_t sort_number = -1; // -1 unsorted, -2 while being numbered

private:
    void link_after(event_node* at, event_node* n);
    void unlink(event_node* n);

    event_node* head_ = nullptr;
    event_node* tail_ = nullptr;
};
