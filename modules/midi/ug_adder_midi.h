#pragma once
// "MIDI Adder2": merges the MIDI of any number of wires into one output.
// Containers put one in front of every MIDI input that receives more than
// one wire. Every word that reaches "In" leaves through "Out" at its own
// time; the adder's own channel filter stays -1.

#include "modules/midi/ug_midi_device.h"

class ug_adder_midi : public ug_midi_device {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_out, pn_in };

    // 0 "Out", 1 "In" (any number of wires).
    void list_interface(InterfaceObjectArray& pins) override;
    void on_midi(uint32_t time, uint32_t message) override;

private:
    midi_output midi_out_;
};
