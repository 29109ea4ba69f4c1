/*
 * Hands out events from a free list threaded through chunks of nodes. acquire() pops the head and
 * release() pushes onto it, so the node freed last is reused first; grow() stacks a new chunk's
 * nodes on the same list.
 */
#include "engine/event_pool.h"

#include <new>
#include <type_traits>

static_assert(std::is_standard_layout_v<event_node>, "a ug_event must convert to its node");

event_pool::event_pool(int initial_capacity) {
    reserve(initial_capacity);
}

bool event_pool::grow() noexcept {
    try {
        // Room is made first, so emplace_back need not reallocate while the new chunk is still a
        // bare pointer.
        chunks_.reserve(chunks_.size() + 1);
        chunks_.emplace_back(new event_node[chunk_size]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    event_node* c = chunks_.back().get();
    for (int i = 0; i < chunk_size; ++i) {
        c[i].pool = this;
        c[i].next = free_;
        free_ = &c[i];
    }
    capacity_ += chunk_size;
    return true;
}

void event_pool::reserve(int n) {
    // Counts free nodes, not the total: with 512 nodes and 100 live, reserve(500) adds a chunk.
    while (capacity_ - live_ < n)
        if (!grow()) throw std::bad_alloc();
}

ug_event* event_pool::acquire() noexcept {
    if (!free_ && !grow()) return nullptr;
    event_node* n = free_;
    free_ = n->next;
    n->ev = ug_event();
    n->prev = n->next = nullptr;
    ++live_;
    return &n->ev;
}

void event_pool::release(ug_event* e) noexcept {
    if (!e) return;
    delete[] e->extra;
    e->extra = nullptr;
    event_node* n = event_node::of(e);
    event_pool* p = n->pool;
    n->prev = nullptr;
    n->next = p->free_;
    p->free_ = n;
    --p->live_;
}
