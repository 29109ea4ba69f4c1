#include "shell/ug_vst_out.h"

#include "shell/vst_host_io.h"

#include <algorithm>
#include <cstring>
#include <new>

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

void ug_vst_out::list_interface(InterfaceObjectArray& pins) {
    using vt = pin_value_type;
    pins.emplace_back(&midi_in_, vt::midi_input, "MIDI In", DR_IN, DT_MIDI, "0", "", 0, "", nullptr);
    pins.emplace_back(nullptr, vt::none, "Audio", DR_IN, DT_AUDIO, "", "",
                      IO_NO_VOICE_MARKING | IO_VARIABLE | IO_AUTODUPLICATE, "", nullptr);
}

void ug_vst_out::open() {
    host_io_ = vst_host_io::of_engine(get_engine());
    ug_midi_device::open();
    set_process(&ug_vst_out::process_out);
    channels_.assign(static_cast<size_t>(channel_count()), channel{});
    for (int k = 0; k < channel_count(); ++k)
        channels_[static_cast<size_t>(k)].block = get_plug(k + 1)->GetSamplePtr();
    frames_left_ = 0;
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

void ug_vst_out::set_buffers(float* const* outputs, int frames) {
    frames_left_ = std::max(frames, 0);
    for (size_t k = 0; k < channels_.size(); ++k) channels_[k].host = outputs ? outputs[k] : nullptr;
}

void ug_vst_out::process_out(int offset, int count) {
    // Decided per call: the host's process adds, processReplacing overwrites.
    const bool replacing = !host_io_ || host_io_->is_replacing();
    const int n = std::min(count, frames_left_);
    for (channel& c : channels_) {
        if (!c.host || n <= 0) continue;
        const float* src = c.block ? c.block + offset : nullptr;
        if (replacing) {
            if (src)
                std::memcpy(c.host, src, sizeof(float) * static_cast<size_t>(n));
            else
                std::fill(c.host, c.host + n, 0.0f);
        } else if (src) {
            for (int i = 0; i < n; ++i) c.host[i] += src[i];
        }
        c.host += n;
    }
    frames_left_ -= n;
}
