/*
 * Declares the module's plugs, prepares its buffers and plug-in when the engine opens, and decides
 * which process routine runs. open goes through a fixed order: the blocks and arrays are built
 * first, then the plug-in is started, then the routine is chosen. A change on one of the two fix
 * plugs later leads back to that choice. Automation maps come in two ways, straight from open or
 * published through handover_ and fetched by a command, and both end in install_automation_map.
 */
#include "hosting/ug_vst_plugin.h"

#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/dsp_document_module.h"
#include "framework/os.h"
#include "hosting/VST_Wrapper.h"
#include "hosting/vst_exposed_parameters.h"

#include <algorithm>
#include <new>

ug_vst_plugin::ug_vst_plugin() {
    // Only a starting value: open picks the routine that fits the plug-in and the switches.
    set_process(&ug_vst_plugin::process_direct<true>);
}

ug_vst_plugin::~ug_vst_plugin() {
    events_.Clear();
    // Deletes just the map in use; earlier ones went to handover_ when they were replaced.
    delete automation_;
}

ug_base* ug_vst_plugin::create_instance() {
    return new (std::nothrow) ug_vst_plugin;
}

void ug_vst_plugin::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).hint("MIDI Input Plug");
    // With -1 send_midi_to_plugin leaves the channel in the status byte; any other choice makes it
    // clear those bits.
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(3)
        .hint("MIDI Channel");
    pins.midi_out("MIDI Out", &midi_out_).hint("MIDI Output Plug");
    pins.audio_in("Signal in").default_text("0").flags(IO_AUDIO_INPUT | IO_VARIABLE);
    pins.audio_out("Signal Out").flags(IO_VARIABLE);
    // These three must stay last and in this order, as open finds the two fixes by counting back
    // from plug_count().
    pins.bool_param("ProcessReplacing Fix", &fix_replacing_)
        .default_text("0")
        .hint("Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'");
    pins.bool_param("Data Alignment Fix", &fix_alignment_)
        .default_text("0")
        .hint("Some Plugins expect audio aligned in memory. This fixes the problem (with some performance "
              "overhead)");
    pins.bool_param("MIDI Automation", &midi_automation_)
        .default_text("0")
        .hint("Enables Automation of incoming MIDI to plugin's paramters");
}

void ug_vst_plugin::open() {
    ug_base::open();
    collect_plugs();
    // With two audio inputs and two outputs there are 10 plugs, so the fixes are plugs 7 and 8 and
    // "MIDI Automation" is 9.
    fix_replacing_plug_ = plug_count() - 3;
    fix_alignment_plug_ = plug_count() - 2;
    fill_ = 0;
    // Equal positions mean that no finished output is waiting.
    read_ = end_ = piece_frames;
    piece_delay_ = 0;
    midi_queue_.clear();
    // Every message the queue can hold fits in one call's events.
    event_pool_.reset(new VstMidiEvent[vst_midi_queue::capacity]());
    // Entries left from an earlier open would point into the pool just replaced.
    events_.Clear();
    events_.Reserve(vst_midi_queue::capacity);
    start_plugin();
    for (int i = 0; i < plug_count(); ++i)
        if (UPlug* p = get_plug(i); p->datatype == DT_AUDIO && p->direction == DR_OUT)
            p->TransmitState(clock, ST_RUN);
    // Must follow collect_plugs, which clears refused_: a plug-in refused earlier gets another
    // chance at each open.
    choose_process();
    handover_.collect();
    if (auto* doc = dynamic_cast<vst_exposed_parameters*>(get_document_module()))
        install_automation_map(vst_automation_map::build(*doc).release());
}

void ug_vst_plugin::close() {
    if (wrapper_ && wrapper_->IsLoaded()) wrapper_->Suspend();
    ug_base::close();
}

// The blocks of the audio plugs in plug order, and what the plug-in is
// handed: room for every count it may declare, so one that changes its
// channels while it plays (or since the patch was stored) never reads or
// writes past them, and nothing needs to grow on the audio thread.
void ug_vst_plugin::collect_plugs() {
    // Rebuilt from nothing at each open, because the block pointers of the last one may no longer
    // hold.
    input_blocks_.clear();
    output_blocks_.clear();
    for (int i = 0; i < plug_count(); ++i) {
        UPlug* p = get_plug(i);
        if (p->datatype != DT_AUDIO) continue;
        (p->direction == DR_OUT ? output_blocks_ : input_blocks_).push_back(p->GetSamplePtr());
    }
    // Plugs past the bound (a patch that says so) are never handed over.
    input_blocks_.resize(std::min<size_t>(input_blocks_.size(), VST_Wrapper::max_channels));
    output_blocks_.resize(std::min<size_t>(output_blocks_.size(), VST_Wrapper::max_channels));
    // Looked up after the cut above, so an unwired plug past the bound does not count.
    unwired_input_ = std::find(input_blocks_.begin(), input_blocks_.end(), nullptr) != input_blocks_.end();
    const size_t ins = input_blocks_.size(), outs = output_blocks_.size();
    // Must hold the longer of a direct run and a piece: a sub-block of 16 still gives 32 floats.
    const auto scratch = static_cast<size_t>(std::max(get_engine()->sub_block_size(), piece_frames));
    silence_.assign(scratch, 0.0f);
    discard_.assign(scratch, 0.0f);
    // Every entry starts on a scratch block, so silence_ and discard_ must have their final size
    // before this and must not be resized afterwards.
    plugin_inputs_.assign(VST_Wrapper::max_channels, silence_.data());
    plugin_outputs_.assign(VST_Wrapper::max_channels, discard_.data());
    piece_in_.assign(ins * 2 * piece_frames, 0.0f);
    piece_out_.assign(outs * 2 * piece_frames, 0.0f);
    piece_inputs_.assign(VST_Wrapper::max_channels, silence_.data());
    piece_outputs_.assign(VST_Wrapper::max_channels, discard_.data());
    for (size_t i = 0; i < ins; ++i) piece_inputs_[i] = piece_in_.data() + i * 2 * piece_frames;
    // Points at the second half of each plug's 64 floats: output 1 is written from float 96 up to
    // 127, while input 1 gathers from float 64. Entries past the plugs keep their scratch block.
    for (size_t o = 0; o < outs; ++o) piece_outputs_[o] = piece_out_.data() + o * 2 * piece_frames + piece_frames;
    counts_known_ = false;
    refused_ = false;
    library_shown_ = wrapper_ ? qv::native_path(wrapper_->GetPath()) : CString();
}

void ug_vst_plugin::start_plugin() {
    // A module without a loaded plug-in still opens; only this step is left out.
    if (!wrapper_ || !wrapper_->IsLoaded()) return;
    const auto rate = static_cast<float>(get_engine()->GetSampleRate());
    const int sub_block = get_engine()->sub_block_size();
    wrapper_->SetSampleRate(rate);
    wrapper_->SetBlockSize(sub_block);
    wrapper_->Resume();
    // Some plug-ins only take these once running.
    wrapper_->SetSampleRate(rate);
    wrapper_->SetBlockSize(sub_block);
}

// Switching keeps the piece state: a routine chosen again continues with
// what the pieces hold.
void ug_vst_plugin::choose_process() {
    // Comes before the switches, so moving one of them cannot bring a refused plug-in back while
    // the engine stays open.
    if (refused_) {
        set_process(&ug_vst_plugin::process_refused);
        return;
    }
    // Without a wrapper this is false, and the accumulating variant is chosen.
    const bool replacing = wrapper_ && wrapper_->CanProcessReplacing() && !fix_replacing_;
    if (fix_alignment_) {
        if (replacing)
            set_process(&ug_vst_plugin::process_pieces<true>);
        else
            set_process(&ug_vst_plugin::process_pieces<false>);
    } else {
        if (replacing)
            set_process(&ug_vst_plugin::process_direct<true>);
        else
            set_process(&ug_vst_plugin::process_direct<false>);
    }
}

void ug_vst_plugin::on_plug_state_change(uint32_t, connector* c, state_type) {
    const int plug = c ? c->destination->GetIndex() : -1;
    // The test for plug >= 0 matters: the fix numbers are -1 until open sets them, and a null
    // connector gives -1 too.
    if (plug >= 0 && (plug == fix_replacing_plug_ || plug == fix_alignment_plug_)) choose_process();
}

void ug_vst_plugin::on_command(int32_t command, int32_t argument) {
    if (command != command_automation_map) {
        ug_base::on_command(command, argument);
        return;
    }
    // When nothing is waiting the current map stays in use.
    if (vst_automation_map* map = handover_.take()) install_automation_map(map);
}

void ug_vst_plugin::install_automation_map(vst_automation_map* map) {
    // The old map is handed over before its pointer is overwritten, and not deleted here, since
    // this also runs on the audio thread. At the first install it is null.
    handover_.give_back(automation_);
    automation_ = map;
}

void ug_vst_plugin::rebuild_automation_map() {
    auto* doc = dynamic_cast<vst_exposed_parameters*>(get_document_module());
    if (!doc) return;
    // Published before the command is queued, so the map is already there when on_command looks
    // for it.
    handover_.publish(vst_automation_map::build(*doc));
    queue_command(command_automation_map, 0);
}
