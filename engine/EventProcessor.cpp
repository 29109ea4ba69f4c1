/*
 * Keeps a processor's pending events in a doubly linked list sorted by time. new_event draws an
 * event from the engine's pool, and add_event takes ownership and finds its place in the list.
 * remove_first_event hands ownership back, for the caller to handle and delete. The clock is the
 * lower bound for new posts, and sync_clock moves it forward together with the events it would
 * leave behind.
 */
#include "engine/EventProcessor.h"

#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/dsp_engine.h"
#include "engine/event_pool.h"

namespace {

// A missing connector or destination gives -1, which sorts ahead of plug indexes from 0 up.
int destination_index(const ug_event& e) {
    const connector* c = e.pointer_as<const connector>();
    return c && c->destination ? c->destination->GetIndex() : -1;
}

} // namespace

EventProcessor::EventProcessor(dsp_engine* e) : engine(e) {}

EventProcessor::~EventProcessor() {
    clear_events();
}

void EventProcessor::reactivate() {
    if (waiting && engine) engine->InsertModule(this);
    waiting = false;
}

void EventProcessor::link_after(event_node* at, event_node* n) {
    n->prev = at;
    n->next = at ? at->next : head_;
    if (n->next)
        n->next->prev = n;
    else
        tail_ = n;
    if (at)
        at->next = n;
    else
        head_ = n;
}

void EventProcessor::unlink(event_node* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        head_ = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        tail_ = n->prev;
    n->prev = n->next = nullptr;
}

void EventProcessor::add_event(ug_event* e, bool wake) {
    if (!e) return;
    if (waiting && wake && !(flags & UGF_SLEEP)) reactivate();
    // A post for a time this processor has already run past takes effect
    // now; a piece of negative length is never computed.
    if (time_before(e->timestamp, clock)) e->timestamp = clock;

    event_node* n = event_node::of(e);
    // Searching from the tail finds the last event not later than e, so equal times keep their
    // arrival order and posts made in time order stop at once.
    event_node* at = tail_;
    while (at && time_before(e->timestamp, at->ev.timestamp)) at = at->prev;
    if (!at || e->kind != UET_STAT_CHANGE) {
        link_after(at, n);
        return;
    }
    // State changes go before the other kinds of their time, in plug order.
    const int index = destination_index(*e);
    // Say time 100 holds state changes for plugs 0 and 2, then an event of another kind: a new
    // change for plug 1 steps back over the last two and lands after plug 0.
    while (at && at->ev.timestamp == e->timestamp &&
           (at->ev.kind != UET_STAT_CHANGE || destination_index(at->ev) > index))
        at = at->prev;
    if (at && at->ev.timestamp == e->timestamp && at->ev.kind == UET_STAT_CHANGE &&
        at->ev.pointer == e->pointer) {
        // Saved first because unlink clears the node's links and release gives the node up.
        event_node* before = at->prev;
        unlink(at);
        event_pool::release(&at->ev);
        at = before;
    }
    link_after(at, n);
}

void EventProcessor::clear_events() {
    while (head_) {
        event_node* n = head_;
        unlink(n);
        event_pool::release(&n->ev);
    }
}

void EventProcessor::sync_clock(uint32_t time) {
    // The list is sorted, so the walk can end at the first event that is not earlier: with time
    // 30, events at 10, 20 and 40 become 30, 30 and 40.
    for (event_node* n = head_; n && time_before(n->ev.timestamp, time); n = n->next) n->ev.timestamp = time;
    clock = time;
}

int EventProcessor::block_position() const {
    // The unsigned difference stays right when the clock wraps: clock 5 and start 4294967291 give
    // 10.
    return engine ? static_cast<int32_t>(clock - engine->sub_block_start()) : 0;
}

ug_event* EventProcessor::new_event(uint32_t timestamp, int32_t kind, int32_t parm1, int32_t parm2,
                                    intptr_t pointer) {
    if (!engine) return nullptr;
    ug_event* e = engine->get_event_pool().acquire();
    if (!e) return nullptr;
    e->timestamp = timestamp;
    e->kind = kind;
    e->parm1 = parm1;
    e->parm2 = parm2;
    e->pointer = pointer;
    return e;
}

void EventProcessor::delete_event(ug_event* e) {
    event_pool::release(e);
}

ug_event* EventProcessor::first_event() const {
    return head_ ? &head_->ev : nullptr;
}

ug_event* EventProcessor::next_event(const ug_event* e) const {
    const event_node* n = event_node::of(const_cast<ug_event*>(e));
    return n->next ? &n->next->ev : nullptr;
}

ug_event* EventProcessor::remove_first_event() {
    if (!head_) return nullptr;
    event_node* n = head_;
    unlink(n);
    return &n->ev;
}

int EventProcessor::event_count() const {
    int count = 0;
    for (event_node* n = head_; n; n = n->next) ++count;
    return count;
}

// Walks from the tail so that the first match is the newest. With a sub-block start of 1000 and
// changes for c at 700, 800 and 1200, 1200 is passed over, 800 stays and 700 goes.
void EventProcessor::drop_stale_state_events(const connector* c) {
    if (!engine) return;
    const uint32_t start = engine->sub_block_start();
    bool newest_kept = false;
    for (event_node* n = tail_; n;) {
        event_node* before = n->prev;
        if (n->ev.kind == UET_STAT_CHANGE && n->ev.pointer_as<const connector>() == c &&
            time_before(n->ev.timestamp, start)) {
            if (newest_kept) {
                unlink(n);
                event_pool::release(&n->ev);
            }
            newest_kept = true;
        }
        n = before;
    }
}

// Call this before the connector is destroyed, since add_event follows queued connector pointers
// to find plug indexes.
void EventProcessor::drop_connector_events(const connector* c) {
    for (event_node* n = head_; n;) {
        event_node* after = n->next;
        if (n->ev.kind == UET_STAT_CHANGE && n->ev.pointer_as<const connector>() == c) {
            unlink(n);
            event_pool::release(&n->ev);
        }
        n = after;
    }
}
