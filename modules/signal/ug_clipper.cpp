/*
 * Holds a signal between two limits that are signals themselves. State changes of the inputs
 * choose between a routine that clips sample by sample and one that computes a single value, fills
 * the block with it and counts down to sleep. With the default limits of 5 V and -2 V, which are
 * 0.5 and -0.2 in signal units, an input of 0.7 comes out as 0.5.
 */
#include "modules/signal/ug_clipper.h"

#include <algorithm>
#include <new>

namespace {

// Not-a-number fails both tests and passes through unchanged.
inline float clip(float x, float hi, float lo) {
    if (x > hi) return hi;
    if (x < lo) return lo;
    return x;
}

} // namespace

ug_clipper::ug_clipper() {
    set_process(&ug_clipper::process_stream);
}

ug_base* ug_clipper::create_instance() {
    return new (std::nothrow) ug_clipper;
}

void ug_clipper::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal In", &input_).default_text("0");
    pins.audio_in("Hi Limit", &hi_).default_text("5").hint("Clips any input signal above this voltage");
    pins.audio_in("Lo Limit", &lo_)
        .default_text("-2")
        .range("-100, 0, 0, -10")
        .hint("Clips any input signal below this voltage");
    pins.audio_out("Signal Out", &output_);
}

void ug_clipper::open() {
    ug_base::open();
    set_process(&ug_clipper::process_stream);
}

void ug_clipper::on_plug_state_change(uint32_t time, connector*, state_type) {
    // The largest of the three states decides, so one streaming limit is enough to keep the output
    // streaming.
    const state_type out =
        std::max({get_plug(pn_signal_in)->state, get_plug(pn_lo_limit)->state, get_plug(pn_hi_limit)->state});
    if (out == ST_RUN) {
        set_process(&ug_clipper::process_stream);
    } else {
        set_process(&ug_clipper::process_static);
        reset_sleep_countdown();
    }
    get_plug(pn_signal_out)->TransmitState(time, out);
}

void ug_clipper::process_stream(int offset, int count) {
    const float* in = input_ + offset;
    const float* hi = hi_ + offset;
    const float* lo = lo_ + offset;
    float* out = output_ + offset;
    for (int i = 0; i < count; ++i) out[i] = clip(in[i], hi[i], lo[i]);
}

void ug_clipper::process_static(int offset, int count) {
    // All three inputs rest here, so their first sample stands for the whole stretch.
    std::fill_n(output_ + offset, count, clip(input_[offset], hi_[offset], lo_[offset]));
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
