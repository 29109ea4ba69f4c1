#pragma once
// "VST Output": the patch's audio inputs go into the host's output buffers,
// overwritten or added to as the host call under way asks, and the MIDI
// that reaches "MIDI In" is kept in a ring of 1000 records for the effect
// to pass to the host after the block (vst_host_io::collect_midi_output).
// Plug 0 is the MIDI plug; audio channel k is plug k + 1.
//
// A block that produces more than 1000 records keeps the newest 1000 (the
// ring drops the oldest and counts them).
//
// The host never gets a sample that is not finite (not a number,
// infinities): such samples go out as 0, and the first of them is reported
// once through a message box.
//
// Threads: open and close on the thread that builds the engine; the rest on
// the audio thread.

#include "engine/midi_io.h"
#include "framework/CString.h"
#include "modules/midi/ug_midi_device.h"

#include <cstdint>
#include <vector>

class vst_host_io;

class ug_vst_out : public ug_midi_device {
public:
    static constexpr int midi_ring_capacity = 1000;
    // Reported, after the module's name, when the first sample that is not
    // finite reaches the host.
    static constexpr const char* bad_samples_message =
        "A sample that was not a number or infinite reached the output; silence was sent in its place.";

    ug_vst_out();
    ~ug_vst_out() override;

    // Pin order, as stored patches rely on it. Each wire to the spare audio
    // pin gives one more plug: channel k is plug pn_audio + k.
    enum pin : int { pn_midi_in, pn_audio };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void close() override;
    void on_midi(uint32_t time, uint32_t message) override;

    // The host's output buffers for the next frames samples, count of them
    // for the first audio channels. Null buffers and channels past count are
    // skipped; nothing is written beyond frames.
    void set_buffers(float* const* outputs, int count, int frames);

    int channel_count() const { return plug_count() > 0 ? plug_count() - 1 : 0; }
    midi_ring_buffer& midi_ring() { return ring_; }

private:
    void process_out(int offset, int count);
    // Zeroes the samples that are not finite; reports the first time.
    void silence_bad_samples(float* samples, int n);

    midi_ring_buffer ring_{midi_ring_capacity};
    struct channel {
        float* host = nullptr; // advances as the block is written
        const float* block = nullptr;
    };
    std::vector<channel> channels_; // sized when the module opens
    int frames_left_ = 0;
    vst_host_io* host_io_ = nullptr;
    bool reported_bad_samples_ = false;
    CString bad_samples_text_;
};

ug_base* create_ug_vst_out();
