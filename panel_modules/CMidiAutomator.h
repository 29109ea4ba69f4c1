#pragma once
// The document module of "MIDI Automator": one module with two DSP halves
// (modules/midi/ug_midi_automator.h), the receiver that moves the
// container's controls and parameters from MIDI and the sender that plays
// their changes as controllers on "MIDI Out". Both are recorded on the
// container, which owns its programs; in any other container the module
// warns, naming the container, and builds nothing. Stored exactly as a plain module.
//
// Build thread (the UI thread).

#include "document/CUG.h"

class ug_midi_automator_out;

class CMidiAutomator : public CUG {
    QV_DECLARE_SERIAL(CMidiAutomator)

public:
    // Filled with the container's title.
    static constexpr const char* cannot_build_format =
        "This MIDI Automator cannot be built in the container \"%s\" and is ignored: put it in a container "
        "that holds its own programs, such as one with a Patch Select.";

    explicit CMidiAutomator(Module_Info* type = nullptr);

    // The receiver, and beside it the sender, whose "MIDI Out" the
    // receiver's stands for: wires to the document's "MIDI Out" reach the
    // sender.
    ug_base* CreateDspObject() override;
    // Only where the DSP container is the program container.
    void BuildDsp(ug_container* dsp_container, ug_container* program_container) override;
    void ForgetDspObject() override;

    ug_midi_automator_out* GetSender() const { return sender_; }

private:
    ug_midi_automator_out* sender_ = nullptr; // the engine's once built
};
