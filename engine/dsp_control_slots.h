#pragma once
// What a DSP control reads of its document control's per-program values.
// The document control implements it; engine tests use a double.
//
// Threads: the audio thread reads while the UI thread may be writing the same
// slot, so implementations keep slot values in atomics and texts as copies
// published for the engine (the UI side writes the slot, then sends the
// command that makes the DSP side read it).

#include "framework/CString.h"

#include <cstdint>

class dsp_control_slots {
public:
    virtual ~dsp_control_slots() = default;
    // The value stored for a program; a negative slot means the current one.
    virtual int32_t GetSlotInt(int32_t slot) const = 0;
    virtual double GetSlotDouble(int32_t slot) const = 0;
    // A text slot's text (the empty text for other slot types). The result
    // shares the published copy's buffer: reading allocates nothing.
    virtual CString GetSlotText(int32_t slot) const = 0;
};
