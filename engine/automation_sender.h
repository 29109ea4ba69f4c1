#pragma once
// The MIDI-automation sender of a container: turns a control's controller
// id, NRPN number and normalised value into MIDI on the automator's output.
// The automator's output module implements it. Engine's thread.

#include <cstdint>

class automation_sender {
public:
    virtual ~automation_sender() = default;
    virtual void send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value) = 0;
};
