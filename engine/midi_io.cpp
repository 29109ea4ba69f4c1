/*
 * Sends MIDI messages along the wires of an output pin, past each input's channel filter, and
 * keeps records in a ring that overwrites its oldest entries.
 */
#include "engine/midi_io.h"

#include "engine/InterfaceObject.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/plug_owner.h"

#include <algorithm>

bool midi_input::accepts(int32_t message) const {
    const int status = message & 0xFF;
    // The low four bits are a channel only below 0xF0: 0x93 needs filter 3 or -1, while 0xF8
    // passes every filter.
    return channel_filter == -1 || (status & 0x0F) == channel_filter || (status & 0xF0) == 0xF0;
}

void midi_output::send(const midi_record& r) const {
    if (!plug) return;
    for (connector* c : plug->connectors) {
        UPlug* dst = c->destination;
        // Only a real input carries a channel filter.
        if (dst->direction == DR_IN && dst->data &&
            !static_cast<const midi_input*>(dst->data)->accepts(r.message))
            continue;
        dst->owner->post_midi_event(r.timestamp, r.message, dst);
    }
}

void midi_ring_buffer::set_capacity(int n) {
    records_.assign(static_cast<size_t>(std::max(n, 1)) + 1, midi_record{});
    read_cursor_ = write_ = 0;
}

void midi_ring_buffer::push(const midi_record& r) {
    records_[static_cast<size_t>(write_)] = r;
    write_ = advance(write_);
    // With capacity 2 there are 3 slots: the third push brings write_ back to 0, so the cursor
    // moves to 1 and the first record is lost.
    if (write_ == read_cursor_) {
        read_cursor_ = advance(read_cursor_);
        ++overruns_;
    }
}

midi_record midi_ring_buffer::peek(int cursor) const {
    if (cursor == write_ || cursor < 0 || cursor >= static_cast<int>(records_.size())) return {};
    return records_[static_cast<size_t>(cursor)];
}

midi_record midi_ring_buffer::pop(int& cursor) {
    // An empty or out-of-range read leaves both cursors unchanged.
    if (cursor == write_ || cursor < 0 || cursor >= static_cast<int>(records_.size())) return {};
    midi_record r = records_[static_cast<size_t>(cursor)];
    cursor = advance(cursor);
    read_cursor_ = cursor;
    return r;
}
