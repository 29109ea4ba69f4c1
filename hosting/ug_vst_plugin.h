#pragma once
// "VST Plugin": runs one nested VST 2 plug-in inside the engine. The audio
// of its input plugs and the MIDI reaching "MIDI In" go to the plug-in; its
// output goes to the output plugs, the MIDI it sends to "MIDI Out". With
// "MIDI Automation" on, controllers on MIDI channel 1 move the parameters
// mapped to them (14-bit, with NRPN and RPN numbers).
//
// The plug-in belongs to the document module's VST_Wrapper, handed over
// right after creation (set_wrapper); open resumes the plug-in and close
// suspends it, never during a process call: the engine is opened and
// closed behind the application's audio-call gate.
//
// Routines: direct (the plug-in processes each run with the run's length)
// or, with "Data Alignment Fix", pieces of exactly 32 frames from buffers of
// the module, whose output comes out with a constant delay below 32 (0 when
// runs are multiples of 32). A call that finds fewer samples ready than its
// length writes the shortfall as zeros ahead of them, so no sample is
// skipped, repeated or left stale. Each routine replaces or, for a plug-in
// that cannot (or while "ProcessReplacing Fix" is on), accumulates into
// cleared outputs.
//
// A plug-in may change its channel counts while it is loaded (at a resume,
// telling audioMasterIOChanged, or at any time); the plugs stay as the
// load made them. Each call reads the counts afresh and hands arrays with
// room for every count the wrapper allows (VST_Wrapper::max_channels
// each): channels without a plug read one block of zeros and write into
// one discarded block, and plugs past the plug-in's outputs play silence.
// A plug-in whose counts leave those bounds is not called again by this
// module (said once a load); one that declares no outputs, with nothing on
// "MIDI Out" either, is said to play nothing, once a load.
//
// Audio thread rules: MIDI waits in a fixed ring of 1,024 messages (the
// newest is dropped when it is full), the events handed over come from a
// pool made at open, and the automation map is made on the UI thread and
// swapped in with command 8; nothing is allocated while running.
//
// Threads: construction, set_wrapper, rebuild_automation_map and
// destruction on the UI thread; open and close on the thread that builds
// the engine; everything else on the engine's (audio) thread.

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "framework/CString.h"
#include "framework/vst2/vst2_abi.h"
#include "hosting/VstEventList.h"
#include "hosting/vst_automation_map.h"
#include "hosting/vst_midi_queue.h"

#include <cstdint>
#include <memory>
#include <vector>

class VST_Wrapper;

class ug_vst_plugin : public ug_base {
public:
    // Frames of one piece with "Data Alignment Fix".
    static constexpr int piece_frames = 32;
    // The command that swaps in the map rebuild_automation_map made.
    static constexpr int32_t command_automation_map = 8;

    // Pin order, as stored patches rely on it. The document module repeats
    // the two audio pins once per plug-in channel: a built module has its
    // audio plugs from plug pn_signal_in on and the three parameter pins
    // last (plug_count() - 3 to plug_count() - 1).
    enum pin : int {
        pn_midi_in,
        pn_channel,
        pn_midi_out,
        pn_signal_in,
        pn_signal_out,
        pn_process_replacing_fix,
        pn_data_alignment_fix,
        pn_midi_automation,
    };

    ug_vst_plugin();
    ~ug_vst_plugin() override;

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void close() override;
    void on_command(int32_t command, int32_t argument) override;
    void handle_event(ug_event* e) override;
    void post_midi_event(uint32_t time, int32_t message, UPlug* input) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // UI thread, right after creation; not owned.
    void set_wrapper(VST_Wrapper* wrapper) { wrapper_ = wrapper; }
    VST_Wrapper* get_wrapper() const { return wrapper_; }

    // Audio thread, inside the plug-in's process call (the document
    // module's VST_HostApp::ProcessEvents): every MIDI event goes out on
    // "MIDI Out" at the module clock plus its deltaFrames, kept within the
    // call. Elsewhere nothing is sent.
    void on_plugin_midi_out(const VstEvents* events);

    // UI thread: a new automation map from the document module's exposed
    // parameters, swapped in by command 8.
    void rebuild_automation_map();

    // MIDI messages dropped because the queue was full.
    uint32_t dropped_midi() const { return midi_queue_.dropped(); }
    // Zeros written ahead of the plug-in's output by the piece routines:
    // the delay of the output in samples.
    int piece_delay() const { return piece_delay_; }

private:
    template <bool Replacing> void process_direct(int offset, int count);
    template <bool Replacing> void process_pieces(int offset, int count);
    // Once the plug-in is no longer called: its outputs play silence.
    void process_refused(int offset, int count);
    void choose_process();
    void collect_plugs();
    void start_plugin();
    // The counts the plug-in declares for the coming call; false when they
    // are out of bounds, and it is not called again.
    bool take_declared_counts();
    void refuse_plugin(int inputs, int outputs);
    // Hands the MIDI of [start, start + length) to the plug-in's event list.
    void send_midi_to_plugin(uint32_t start, int length);
    // inputs and outputs: max_channels entries, the plugs' first.
    void call_plugin(bool replacing, float** inputs, float** outputs, int frames);
    void process_piece(bool replacing, uint32_t piece_start);
    void keep_ready_samples();
    void on_controller(int controller, int value);
    void install_automation_map(vst_automation_map* map);

    VST_Wrapper* wrapper_ = nullptr;
    midi_input midi_in_;
    midi_output midi_out_;
    bool fix_replacing_ = false;
    bool fix_alignment_ = false;
    bool midi_automation_ = false;
    int fix_replacing_plug_ = -1;
    int fix_alignment_plug_ = -1;

    // Sample blocks of the audio plugs in plug order (none: an unwired
    // input).
    std::vector<float*> input_blocks_;
    std::vector<float*> output_blocks_;
    // What the plug-in is handed directly: max_channels entries each, the
    // plugs' set at each call, the rest leading to silence_ and discard_
    // for good.
    std::vector<float*> plugin_inputs_;
    std::vector<float*> plugin_outputs_;
    // A sub-block (at least a piece): zeros read by every input without a
    // plug, made again before each call that reads them, as a plug-in may
    // write into its inputs; and what every output without a plug writes.
    std::vector<float> silence_;
    std::vector<float> discard_;
    bool unwired_input_ = false;
    // The counts of the call under way (known once a call read them), and
    // whether some input reads silence_.
    bool counts_known_ = false;
    int inputs_now_ = 0;
    int outputs_now_ = 0;
    bool reads_silence_ = false;
    bool refused_ = false;
    CString library_shown_; // the plug-in's library, for messages

    // Piece state: 64 floats per plug. Inputs gather in floats 0..31; the
    // plug-in writes floats 32..63 of the outputs; undelivered output lies
    // in [read_, end_). The arrays handed have max_channels entries, like
    // the direct ones.
    std::vector<float> piece_in_;
    std::vector<float> piece_out_;
    std::vector<float*> piece_inputs_;
    std::vector<float*> piece_outputs_;
    int fill_ = 0;
    int read_ = piece_frames;
    int end_ = piece_frames;
    int piece_delay_ = 0;

    vst_midi_queue midi_queue_;
    std::unique_ptr<VstMidiEvent[]> event_pool_;
    VstEventList events_{VstEventList::borrowed};
    // The plug-in's call under way: its base time and length, for the MIDI
    // it sends.
    uint32_t call_time_ = 0;
    int call_frames_ = 0;

    int16_t rpn_ = -1;
    int16_t nrpn_ = -1;
    vst_automation_map* automation_ = nullptr; // owned; freed through the handover
    vst_automation_handover handover_;
};
