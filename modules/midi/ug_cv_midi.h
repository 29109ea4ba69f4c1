#pragma once
// "Trigger to MIDI": a gate voltage played as MIDI notes. Each rising edge
// of "Gate" (above 0 V) sends a note-on whose note comes from "Pitch" (1 V
// per octave with 5 V at A 440, or 1 V per kHz) and whose velocity comes
// from "Velocity" (10 V is 127; never below 1); each falling edge sends the
// note-off of the note last started. Edges of a streaming gate are found
// sample by sample and sent at their own times; a still gate is checked
// once per change and the module sleeps.
//
// Engine's thread, except construction and the pin list.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>

class ug_cv_midi : public ug_base {
public:
    enum pin : int { pn_gate, pn_pitch, pn_velocity, pn_channel, pn_midi_out, pn_freq_scale };
    enum freq_scale : int16_t { volts_per_octave = 0, volts_per_khz = 1 };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // The note of a pitch input (volts / 10) on the scale: 0 to 127,
    // truncated; 0 for anything without a note (at or below 0 Hz, or not
    // a number).
    static int note_of(float pitch, int16_t scale);
    // 1 to 127 from a velocity input (volts / 10).
    static int velocity_of(float velocity);

private:
    void process_edges(int offset, int count);
    // Compares the gate with its last state and sends the note-on or
    // note-off at the clock.
    void check_edge(float gate);
    void send(uint32_t word);

    float* gate_ = nullptr;
    midi_output midi_out_;
    int16_t channel_ = 0;
    int16_t scale_ = volts_per_octave;
    bool high_ = false;
    int last_note_ = 0;
};
