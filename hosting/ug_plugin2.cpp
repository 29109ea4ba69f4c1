/*
 * Runs a module in pieces between its queued events, so that an event takes effect at its own
 * sample. process moves the clock and the buffer offset forward together, and handle_event passes
 * each due event on. The process function is fetched from the instance for every piece, so one
 * replaced by reread_process serves from the next piece on.
 */
#include "hosting/ug_plugin2.h"

// With the clock at 1000, 64 samples to do and an event at 1016, the module computes 16 samples,
// gets the event, then computes 48. An event at 1064 stays queued. One that is already late is
// handled at once, before any samples.
void ug_plugin2::process(int sample_count) {
    const uint32_t end = clock + static_cast<uint32_t>(sample_count);
    int offset = block_offset();
    for (;;) {
        uint32_t stop = end;
        if (has_events() && time_before(first_event()->timestamp, end)) stop = first_event()->timestamp;
        if (time_before(clock, stop)) {
            const int piece = static_cast<int>(stop - clock);
            if (instance().process) instance().process(instance().context, offset, piece);
            clock += static_cast<uint32_t>(piece);
            offset += piece;
        }
        // Events at the run's end wait for the next run.
        if (clock == end) return;
        apply_due_values();
        // The queue is looked at afresh each time, so an event the module posts for the current
        // clock while handling another is still delivered in this pass.
        while (has_events() && !time_before(clock, first_event()->timestamp)) {
            ug_event* e = remove_first_event();
            handle_event(e);
            delete_event(e);
        }
    }
}

void ug_plugin2::handle_event(ug_event* e) {
    qvm_event r = event_record(*e);
    if (instance().event) instance().event(instance().context, &r);
}

void ug_plugin2::reread_process() {
    const auto* record = static_cast<const qvm_engine_instance*>(instance().record);
    if (!record) return;
    external_instance now = instance();
    now.process = record->process;
    attach(now);
}

// Only the two functions are replaced; the clone keeps its own record and context, and so its own
// state.
void ug_plugin2::take_over(ug_plugin& clone) {
    external_instance theirs = clone.instance();
    theirs.process = instance().process;
    theirs.event = instance().event;
    clone.attach(theirs);
}
