#pragma once
// ug_genprog_trigger ("GenProg Trigger"): plays GenProg's test note into the
// reference instrument ("MIDI Out(Original)") or the clone ("MIDI
// Out(Clone)"). GenProg finds it in its container and calls play.
//
// Engine's thread.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>

class ug_genprog_trigger : public ug_base {
public:
    enum pin : int { pn_midi_out_original, pn_midi_out_clone };
    enum target : int { target_reference = 1, target_clone = 2 };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // Note-on (channel index 0) at time on the target's output (1 the
    // reference, anything else the clone), its note-off, velocity 65,
    // duration samples later. Answers the note's time.
    uint32_t play(uint32_t time, int target, int note, int velocity, int duration);

private:
    void note_off();

    midi_output original_;
    midi_output clone_;
    const midi_output* last_output_ = nullptr;
    int last_note_ = 0;
};
