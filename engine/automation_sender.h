#pragma once
// The MIDI-automation sender of a container: turns a control's controller
// id, NRPN number and normalised value into MIDI on the automator's output.
// The automator's output module implements it. Engine's thread.

#include <cstdint>

class automation_sender {
public:
    virtual ~automation_sender() = default;
    virtual void send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value) = 0;
    // A per-program parameter's DSP twin took a value (normalised 0..1) for
    // the MIDI id; program_change is 1 when a program change caused it.
    virtual void on_parameter_change(float /*value*/, int32_t /*midi_id*/, int32_t /*program_change*/) {}
};
