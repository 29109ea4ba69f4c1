#pragma once
// ug_patch_param_setter: a container's hidden owner of the sources that feed
// its unwired patch-parameter inputs (UPlug::SetValueText makes one output
// here per input). It runs no code of its own: a per-program value arrives
// as a set-value event, which the base stores in the output and announces,
// and that hands the value to the input at the event's sample.
//
// Made by the container while the engine is built; engine's thread after.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

class ug_patch_param_setter : public ug_base {
public:
    // Pin (and plug) order; the hidden outputs follow them.
    enum pin : int { pn_midi_in, pn_midi_out };

    ug_patch_param_setter();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

private:
    // Placeholders: the module reads and writes no MIDI.
    midi_input midi_in_;
    midi_output midi_out_;
};
