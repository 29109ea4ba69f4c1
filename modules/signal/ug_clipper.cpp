#include "modules/signal/ug_clipper.h"

#include <algorithm>
#include <new>

namespace {

enum : int { pin_in = 0, pin_hi = 1, pin_lo = 2, pin_out = 3 };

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

void ug_clipper::list_interface(InterfaceObjectArray& pins) {
    using vt = pin_value_type;
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Signal In", DR_IN, DT_AUDIO, "0", "", 1, "", &input_);
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Hi Limit", DR_IN, DT_AUDIO, "5", "", 1,
                      "Clips any input signal above this voltage", &hi_);
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Lo Limit", DR_IN, DT_AUDIO, "-2", "-100, 0, 0, -10", 1,
                      "Clips any input signal below this voltage", &lo_);
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Signal Out", DR_OUT, DT_AUDIO, "", "", 0, "", &output_);
}

void ug_clipper::open() {
    ug_base::open();
    set_process(&ug_clipper::process_stream);
}

void ug_clipper::on_plug_state_change(uint32_t time, connector*, state_type) {
    const state_type out =
        std::max({get_plug(pin_in)->state, get_plug(pin_lo)->state, get_plug(pin_hi)->state});
    if (out == ST_RUN) {
        set_process(&ug_clipper::process_stream);
    } else {
        set_process(&ug_clipper::process_static);
        reset_sleep_countdown();
    }
    get_plug(pin_out)->TransmitState(time, out);
}

void ug_clipper::process_stream(int offset, int count) {
    const float* in = input_ + offset;
    const float* hi = hi_ + offset;
    const float* lo = lo_ + offset;
    float* out = output_ + offset;
    for (int i = 0; i < count; ++i) out[i] = clip(in[i], hi[i], lo[i]);
}

void ug_clipper::process_static(int offset, int count) {
    std::fill_n(output_ + offset, count, clip(input_[offset], hi_[offset], lo_[offset]));
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
