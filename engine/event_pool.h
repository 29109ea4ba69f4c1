#pragma once
// Storage for one engine's events. Each event sits in a node that also
// carries its queue links, so queueing never allocates. Nodes are taken from
// a free list; only when more events are alive than ever before does the
// pool grow by a chunk, so a running engine allocates nothing in steady
// state. Used only by the thread that runs the engine. The pool must outlive
// every queue that holds its events.

#include "engine/ug_event.h"

#include <memory>
#include <vector>

class event_pool;

struct event_node {
    ug_event ev; // first member: a ug_event* is its node's address
    event_node* prev;
    event_node* next;
    event_pool* pool;

    static event_node* of(ug_event* e) { return reinterpret_cast<event_node*>(e); }
};

class event_pool {
public:
    static constexpr int chunk_size = 256;

    explicit event_pool(int initial_capacity = 2 * chunk_size);
    event_pool(const event_pool&) = delete;
    event_pool& operator=(const event_pool&) = delete;

    // A zeroed event, or null when memory ran out.
    ug_event* acquire() noexcept;
    // Frees the event's text and returns it to the pool it came from.
    static void release(ug_event* e) noexcept;
    // Makes room for n live events at once, before the engine runs.
    void reserve(int n);

    int capacity() const { return capacity_; }
    int live() const { return live_; }

private:
    bool grow() noexcept;

    std::vector<std::unique_ptr<event_node[]>> chunks_;
    event_node* free_ = nullptr;
    int capacity_ = 0;
    int live_ = 0;
};
