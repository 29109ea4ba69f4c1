#pragma once
// "MIDI Filter": passes the MIDI words whose channel, note and velocity lie
// within the bounds of its pins (inclusive; a low bound above its high
// bound drops every word of that kind). System messages always pass; the
// velocity test applies to real note-ons only, the note test to note-ons
// and note-offs; every other channel message passes once its channel does.

#include "modules/midi/ug_midi_device.h"

class ug_midi_filter : public ug_midi_device {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_midi_in,
        pn_midi_out,
        pn_channel_lo,
        pn_channel_hi,
        pn_note_lo,
        pn_note_hi,
        pn_velocity_lo,
        pn_velocity_hi
    };

    // 0 "MIDI In", 1 "MIDI Out", 2 "Channel Lo", 3 "Channel Hi" (1 to 16),
    // 4 "Note Lo", 5 "Note Hi", 6 "Velocity Lo", 7 "Velocity Hi".
    void list_interface(InterfaceObjectArray& pins) override;
    void on_midi(uint32_t time, uint32_t message) override;

    // Whether the word passes with the present bounds.
    bool passes(uint32_t message) const;

private:
    midi_output midi_out_;
    int16_t channel_lo_ = 1;
    int16_t channel_hi_ = 16;
    int16_t note_lo_ = 0;
    int16_t note_hi_ = 127;
    int16_t velocity_lo_ = 0;
    int16_t velocity_hi_ = 127;
};
