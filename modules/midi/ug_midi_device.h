#pragma once
// Base of the modules that receive MIDI: a "MIDI In" pin whose channel
// filter is the "Channel" pin (-1 all channels, 0 to 15), and on_midi, which
// receives every word that reaches the module at its time. Such a module
// does all its work in on_midi and leaves the run list whenever no event is
// queued; the next MIDI word brings it back.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

class ug_midi_device : public ug_base {
public:
    ug_midi_device();

    // UET_MIDI goes to on_midi; everything else to the base.
    void handle_event(ug_event* e) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_channel, pn_midi_in };

    // 0 "Channel", 1 "MIDI In".
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // message: status in bits 0-7, data bytes in 8-15 and 16-23.
    virtual void on_midi(uint32_t time, uint32_t message);

    int16_t channel_filter() const { return midi_in_.channel_filter; }

protected:
    midi_input midi_in_; // its channel_filter is the "Channel" pin's variable
};
