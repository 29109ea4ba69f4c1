#include "shell/ug_vst_out.h"

#include "shell/vst_host_io.h"

#include "engine/QvAudioMaster.h"
#include "framework/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Copies (or adds) n samples into the host's buffer and answers whether any
// sample written is not finite. One pass without a branch, so it vectorises:
// the exponent bits of every sample are gathered, and an exponent of all
// ones (not a number, infinities) carries into bit 31.
template <bool Add> bool write_samples(float* host, const float* src, int n) {
    uint32_t seen = 0;
    for (int i = 0; i < n; ++i) {
        const float v = Add ? host[i] + src[i] : src[i];
        host[i] = v;
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        seen |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return (seen & 0x80000000u) != 0;
}

} // namespace

ug_vst_out::ug_vst_out() {
    flags |= UGF_VOICE_BARRIER;
}

ug_vst_out::~ug_vst_out() = default;

ug_base* ug_vst_out::create_instance() {
    return create_ug_vst_out();
}

ug_base* create_ug_vst_out() {
    return new (std::nothrow) ug_vst_out;
}

void ug_vst_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
    pins.audio_in("Audio").flags(IO_NO_VOICE_MARKING | IO_VARIABLE | IO_AUTODUPLICATE);
}

void ug_vst_out::open() {
    host_io_ = vst_host_io::of_engine(get_engine());
    ug_midi_device::open();
    set_process(&ug_vst_out::process_out);
    channels_.assign(static_cast<size_t>(channel_count()), channel{});
    for (int k = 0; k < channel_count(); ++k)
        channels_[static_cast<size_t>(k)].block = get_plug(pn_audio + k)->GetSamplePtr();
    frames_left_ = 0;
    reported_bad_samples_ = false;
    // Made here, so that the report costs the audio thread no text work.
    bad_samples_text_ = get_module_name() + " : " + bad_samples_message;
    // After the ring is fresh: the effect starts reading it from its start.
    if (host_io_) host_io_->attach_output(this);
}

void ug_vst_out::close() {
    if (host_io_) host_io_->detach_output(this);
    host_io_ = nullptr;
    ug_midi_device::close();
}

void ug_vst_out::on_midi(uint32_t time, uint32_t message) {
    ring_.push(midi_record{time, static_cast<int32_t>(message)});
}

void ug_vst_out::set_buffers(float* const* outputs, int count, int frames) {
    frames_left_ = std::max(frames, 0);
    for (size_t k = 0; k < channels_.size(); ++k)
        channels_[k].host = outputs && static_cast<int>(k) < count ? outputs[k] : nullptr;
}

void ug_vst_out::process_out(int offset, int count) {
    // Decided per call: the host's process adds, processReplacing overwrites.
    const bool replacing = !host_io_ || host_io_->is_replacing();
    const int n = std::min(count, frames_left_);
    for (channel& c : channels_) {
        if (!c.host || n <= 0) continue;
        const float* src = c.block ? c.block + offset : nullptr;
        bool bad = false;
        if (!src) {
            if (replacing) std::fill(c.host, c.host + n, 0.0f);
        } else {
            bad = replacing ? write_samples<false>(c.host, src, n) : write_samples<true>(c.host, src, n);
        }
        // The samples are looked at one by one only when one of them is bad.
        if (bad) silence_bad_samples(c.host, n);
        c.host += n;
    }
    frames_left_ -= n;
}

void ug_vst_out::silence_bad_samples(float* samples, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i])) samples[i] = 0.0f;
    if (reported_bad_samples_) return;
    reported_bad_samples_ = true;
    if (QvAudioMaster* e = get_engine()) e->ShowMessageBox(bad_samples_text_, qv::MB_ICONWARNING);
}
