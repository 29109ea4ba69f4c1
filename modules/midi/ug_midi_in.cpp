/*
 * Keeps timed MIDI records in a ring and sends them in the slice where they fall due. push adds at
 * one end, and run drains from cursor_, which both of them keep up to date.
 */
#include "modules/midi/ug_midi_in.h"

#include <new>

ug_midi_in::ug_midi_in() = default;

ug_base* ug_midi_in::create_instance() {
    return new (std::nothrow) ug_midi_in;
}

void ug_midi_in::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_out("MIDI Data", &midi_out_);
}

void ug_midi_in::open() {
    cursor_ = queue_.read_cursor();
    earliest_ = 0;
    ug_base::open();
}

void ug_midi_in::push(midi_record r) {
    if (time_before(r.timestamp, earliest_)) r.timestamp = earliest_;
    queue_.push(r);
    // A full ring moves its read cursor past the dropped record.
    cursor_ = queue_.read_cursor();
}

void ug_midi_in::run(int sample_count) {
    const uint32_t start = clock;
    const uint32_t end = start + static_cast<uint32_t>(sample_count);
    while (cursor_ != queue_.write_index()) {
        const midi_record next = queue_.peek(cursor_);
        // Looks before removing, so a record not yet due stays queued along with those behind it.
        // With a start of 1000 and 64 samples, time 1063 goes out and 1064 waits.
        if (!time_before(next.timestamp, end)) break;
        midi_record r = queue_.pop(cursor_);
        if (r.message == 0xFE) continue;
        if (time_before(r.timestamp, start)) r.timestamp = start;
        midi_out_.send(r);
    }
    ug_base::run(sample_count);
}
