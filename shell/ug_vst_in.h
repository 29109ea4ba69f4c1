#pragma once
// "VST Input": the host's input buffers become the patch's audio outputs,
// and the host's MIDI leaves through its "MIDI Out" plug. Plug 0 is the
// MIDI plug; audio channel k is plug k + 1 (one plug per wired channel of
// the spare "Audio" pin, made from the document plugs).
//
// While open it tells the engine every quarter second of samples that
// audio is arriving (QvAudioMaster::SetAudioAlive), so UI messages wait for
// the next block instead of being drained on their writer's thread.
//
// Threads: open and close on the thread that builds the engine; the rest on
// the audio thread (the effect calls set_buffers and send_midi before the
// engine runs the block).

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>
#include <vector>

class vst_host_io;

class ug_vst_in : public ug_base {
public:
    ug_vst_in();
    ~ug_vst_in() override;

    // Pin order, as stored patches rely on it. Each wire to the spare audio
    // pin gives one more plug: channel k is plug pn_audio + k.
    enum pin : int { pn_midi_out, pn_audio };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void close() override;

    // The host's input buffers for the next frames samples, count of them
    // for the first audio channels. A null array or buffer, a channel past
    // count and anything the engine asks beyond frames read as silence.
    void set_buffers(float* const* inputs, int count, int frames);
    // One host MIDI message (status in bits 0-7, data in 8-15 and 16-23) to
    // every wired input that accepts it, at the module's clock plus delta;
    // a negative delta counts as 0.
    void send_midi(int32_t delta_frames, int32_t message);

    int channel_count() const { return plug_count() > 0 ? plug_count() - 1 : 0; }

private:
    void process_copy_in(int offset, int count);
    void mark_audio_alive();

    midi_output midi_out_;
    struct channel {
        float* host = nullptr; // advances as the block is copied
        float* block = nullptr;
    };
    std::vector<channel> channels_; // sized when the module opens
    int frames_left_ = 0;           // of the host buffers handed over last
    vst_host_io* host_io_ = nullptr;
};

ug_base* create_ug_vst_in();
