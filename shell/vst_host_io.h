#pragma once
// vst_host_io: the effect's side of the host audio and MIDI modules. The
// effect class derives from it (next to AudioEffectX); the "VST Input" and
// "VST Output" modules find it through their engine's application
// (engine_application::GetEffect, cross-cast) and register themselves
// while they are open.
//
// What the effect calls, per audio call, on the audio thread, while an
// engine runs (after its own in-process/running handshake):
//
//     begin_audio_block(inputs, numInputs, outputs, numOutputs, frames, replacing);
//         // replacing: true from processReplacing, false from process
//     for each pending host event:  deliver_host_event(*event);
//         // or deliver_host_events(events): VstMidiEvents only, host order,
//         // a negative deltaFrames counts as 0 (the host's record is not
//         // written)
//     engine->RunBlock(frames);
//     if (VstEvents* out = collect_midi_output(frames))
//         host(audioMasterProcessEvents, 0, 0, out, 0);
//
// and on resume, before running is set: set_replacing(true).
// collect_midi_output answers none when the ring holds nothing unread, and
// otherwise this block's records (possibly none: later ones stay for the
// next block). The events live in arrays made once here: the audio call
// allocates nothing. A new engine's output module restarts the reading at
// its own fresh ring, so nothing of an old engine reaches the host.
//
// Threads: attach/detach on the thread that opens and closes the engine
// (the effect keeps the audio call out meanwhile); everything else on the
// audio thread.

#include "framework/vst2/vst2_abi.h"
#include "shell/effect_host_io.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QvAudioMaster;
class ug_vst_in;
class ug_vst_out;

class vst_host_io : public effect_host_io {
public:
    // As many as the output module's ring holds.
    static constexpr int max_midi_events = 1000;

    vst_host_io();
    virtual ~vst_host_io();
    vst_host_io(const vst_host_io&) = delete;
    vst_host_io& operator=(const vst_host_io&) = delete;

    // The effect that runs this engine, when it is one; none otherwise.
    static vst_host_io* of_engine(QvAudioMaster* engine);

    // --- the modules (open and close) ------------------------------------
    void attach_input(ug_vst_in* m);
    // Only the module attached goes: a late close of an old module leaves
    // a newer one in place.
    void detach_input(ug_vst_in* m);
    void attach_output(ug_vst_out* m);
    void detach_output(ug_vst_out* m);
    ug_vst_in* vst_input() const { return input_.load(std::memory_order_acquire); }
    ug_vst_out* vst_output() const { return output_.load(std::memory_order_acquire); }

    // True: the output module overwrites the host's buffers; false: adds.
    void set_replacing(bool on) override { replacing_.store(on, std::memory_order_relaxed); }
    bool is_replacing() const { return replacing_.load(std::memory_order_relaxed); }

    // --- the audio call ----------------------------------------------------
    // The replacing mark and the host's buffers for both modules.
    void begin_audio_block(float** inputs, int input_count, float** outputs, int output_count, int frames,
                           bool replacing) override;
    // One host event into the patch through the input module's "MIDI Out";
    // events of other types than MIDI are skipped.
    void deliver_host_event(const VstEvent& e) override;
    void deliver_host_events(const VstEvents* events);
    // After the engine has run frames samples: see above.
    VstEvents* collect_midi_output(int frames) override;

private:
    struct event_block {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[max_midi_events];
    };

    std::atomic<ug_vst_in*> input_{nullptr};
    std::atomic<ug_vst_out*> output_{nullptr};
    std::atomic<bool> replacing_{true};
    std::unique_ptr<VstMidiEvent[]> midi_events_;
    std::unique_ptr<event_block> block_;
};
