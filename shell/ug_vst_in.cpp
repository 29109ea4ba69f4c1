/*
 * Feeds the host's audio and MIDI into the patch. open registers the module with the effect's
 * vst_host_io and makes one channel entry per audio plug; from then on set_buffers supplies the
 * host pointers before a block runs and process_copy_in uses them up. The channel pointers and
 * frames_left_ keep the position between process calls, so a block run in several pieces reads on
 * where the last piece stopped.
 */
#include "shell/ug_vst_in.h"

#include "engine/QvAudioMaster.h"
#include "shell/vst_host_io.h"

#include <algorithm>
#include <cstring>
#include <new>

ug_vst_in::ug_vst_in() {
    set_process(&ug_vst_in::process_copy_in);
}

ug_vst_in::~ug_vst_in() = default;

ug_base* ug_vst_in::create_instance() {
    return create_ug_vst_in();
}

ug_base* create_ug_vst_in() {
    return new (std::nothrow) ug_vst_in;
}

void ug_vst_in::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_out("MIDI Out", &midi_out_).default_text("0");
    pins.audio_out("Audio").flags(IO_AUTODUPLICATE);
}

void ug_vst_in::open() {
    set_process(&ug_vst_in::process_copy_in);
    host_io_ = vst_host_io::of_engine(get_engine());
    if (host_io_) host_io_->attach_input(this);
    ug_base::open();
    channels_.assign(static_cast<size_t>(channel_count()), channel{});
    for (int k = 0; k < channel_count(); ++k) {
        UPlug* p = get_plug(pn_audio + k);
        channels_[static_cast<size_t>(k)].block = p->GetSamplePtr();
        p->TransmitState(clock, ST_RUN);
    }
    frames_left_ = 0;
    post_function_event<&ug_vst_in::mark_audio_alive>(clock);
}

void ug_vst_in::close() {
    if (host_io_) host_io_->detach_input(this);
    host_io_ = nullptr;
    ug_base::close();
}

void ug_vst_in::set_buffers(float* const* inputs, int count, int frames) {
    // A negative frame count becomes 0, which keeps from_host in process_copy_in from going below
    // zero.
    frames_left_ = std::max(frames, 0);
    for (size_t k = 0; k < channels_.size(); ++k)
        channels_[k].host = inputs && static_cast<int>(k) < count ? inputs[k] : nullptr;
}

void ug_vst_in::send_midi(int32_t delta_frames, int32_t message) {
    const uint32_t delta = delta_frames > 0 ? static_cast<uint32_t>(delta_frames) : 0u;
    midi_out_.send(midi_record{clock + delta, message});
}

// With 64 host frames and two calls of 40, the first copies 40 and leaves 24; the second copies 24
// and zeroes the last 16.
void ug_vst_in::process_copy_in(int offset, int count) {
    // Host samples pass unchanged: 1.0 from the host is 10 V in the patch.
    const int from_host = std::min(count, frames_left_);
    for (channel& c : channels_) {
        if (!c.block) continue;
        float* dst = c.block + offset;
        if (c.host && from_host > 0) {
            std::memcpy(dst, c.host, sizeof(float) * static_cast<size_t>(from_host));
            c.host += from_host;
            std::fill(dst + from_host, dst + count, 0.0f);
        } else {
            std::fill(dst, dst + count, 0.0f);
        }
    }
    // Taken off once, after the loop, because the channels share this count.
    frames_left_ -= from_host;
}

void ug_vst_in::mark_audio_alive() {
    QvAudioMaster* e = get_engine();
    e->SetAudioAlive(true);
    // A quarter of a second of samples; never the same time again.
    const int32_t quarter = static_cast<int32_t>(e->GetSampleRate()) / 4;
    // The event posts its own successor, so the single post in open keeps the mark going. At 44100
    // Hz the next one falls 11025 samples later.
    post_function_event<&ug_vst_in::mark_audio_alive>(clock + static_cast<uint32_t>(std::max(quarter, 1)));
}
