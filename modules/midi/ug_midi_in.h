#pragma once
// "MIDI In": sends the records of its queue through "MIDI Data" at their
// times. Nothing in the plug-in feeds the queue (host MIDI enters through
// "VST Input"), so in a patch it emits nothing; push is its producer side.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

class ug_midi_in : public ug_base {
public:
    static constexpr int queue_capacity = 400;

    ug_midi_in();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_midi_data };

    // 0 "MIDI Data".
    void list_interface(InterfaceObjectArray& pins) override;
    // Restarts the read cursor and the earliest time.
    void open() override;
    // First sends the queued records due before the slice's end: active
    // sensing (0xFE) is skipped, a record older than the clock goes at the
    // clock. Then runs as every module does.
    void run(int sample_count) override;

    // Engine's thread: appends a record, its time raised to the earliest
    // time. A full queue drops its oldest record.
    void push(midi_record r);

private:
    midi_output midi_out_;
    midi_ring_buffer queue_{queue_capacity};
    int cursor_ = 0;
    uint32_t earliest_ = 0;
};
