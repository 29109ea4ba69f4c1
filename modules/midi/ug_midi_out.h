#pragma once
// "MIDI Out": a MIDI sink that discards what reaches it. Host MIDI output
// goes through "VST Output"; this module is kept so patches that hold it
// load and run. It never sleeps.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

class ug_midi_out : public ug_base {
public:
    ug_midi_out();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_midi_in };

    // 0 "MIDI In".
    void list_interface(InterfaceObjectArray& pins) override;

    // Called by the process routine every slice; does nothing.
    virtual void send_midi();

private:
    void process_out(int offset, int count);

    midi_input midi_in_;
};
