#pragma once
// What the effect's audio call needs of the host audio and MIDI modules:
// the host's buffers for the block, the host's MIDI into the patch, and the
// patch's MIDI for the host after the block. Audio thread.

#include "framework/vst2/vst2_abi.h"

class effect_host_io {
public:
    // replacing: the output module overwrites the host's buffers (false:
    // adds into them). The counts are the host's buffers in each array: a
    // patch with more channels than the host was told of reads silence and
    // writes nothing on the rest.
    virtual void begin_audio_block(float** inputs, int input_count, float** outputs, int output_count, int frames,
                                   bool replacing) = 0;
    // One host MIDI event into the patch at the input module's clock plus
    // its delta (never negative here).
    virtual void deliver_host_event(const VstEvent& e) = 0;
    // After the engine has run frames samples: the patch's MIDI of this
    // block for the host, none when nothing is waiting. Allocates nothing.
    virtual VstEvents* collect_midi_output(int frames) = 0;
    virtual void set_replacing(bool on) = 0;

protected:
    ~effect_host_io() = default;
};
