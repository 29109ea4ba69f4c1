#include "modules/signal/ug_comparator.h"

#include <algorithm>
#include <new>

namespace {

enum : int { pin_a = 0, pin_b = 1, pin_out = 2 };

// The output levels from volts; read at every call, so a new setting takes
// effect at the next one.
float level(double volts) {
    return static_cast<float>(volts * 0.1);
}

} // namespace

ug_comparator::ug_comparator() {
    set_process(&ug_comparator::process_compare<streams::both>);
}

ug_base* ug_comparator::create_instance() {
    return new (std::nothrow) ug_comparator;
}

void ug_comparator::list_interface(InterfaceObjectArray& pins) {
    using vt = pin_value_type;
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Input A", DR_IN, DT_AUDIO, "8", "", 1,
                      "The 2 inputs are compared.  The output goes either high or low depending", &a_);
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Input B", DR_IN, DT_AUDIO, "8", "", 1, "", &b_);
    pins.emplace_back(nullptr, vt::sample_block_ptr, "Output", DR_OUT, DT_AUDIO, "0", "", 0, "", &output_);
    pins.emplace_back(&hi_value_, vt::float64, "Hi Out Val", DR_PARAMETER, DT_DOUBLE, "5", "", 0, "",
                      nullptr);
    pins.emplace_back(&lo_value_, vt::float64, "Lo Out Val", DR_PARAMETER, DT_DOUBLE, "-5", "", 0, "",
                      nullptr);
}

void ug_comparator::on_plug_state_change(uint32_t time, connector*, state_type) {
    const state_type a = get_plug(pin_a)->state;
    const state_type b = get_plug(pin_b)->state;
    state_type out = std::max(a, b);
    if (out == ST_RUN) {
        if (a == ST_RUN && b == ST_RUN)
            set_process(&ug_comparator::process_compare<streams::both>);
        else if (b == ST_RUN)
            set_process(&ug_comparator::process_compare<streams::b_only>);
        else
            set_process(&ug_comparator::process_compare<streams::a_only>);
    } else {
        set_process(&ug_comparator::process_static);
        reset_sleep_countdown();
        // A new level setting changes the output once too, while both inputs
        // rest: announce it, so receivers that sleep take the new value.
        out = ST_STATIC;
    }
    get_plug(pin_out)->TransmitState(time, out);
}

template <ug_comparator::streams S> void ug_comparator::process_compare(int offset, int count) {
    const float hi = level(hi_value_);
    const float lo = level(lo_value_);
    const float* a = a_ + offset;
    const float* b = b_ + offset;
    float* out = output_ + offset;
    const float a0 = a[0];
    const float b0 = b[0];
    for (int i = 0; i < count; ++i) {
        const float x = S == streams::b_only ? a0 : a[i];
        const float y = S == streams::a_only ? b0 : b[i];
        out[i] = x > y ? hi : lo;
    }
}

void ug_comparator::process_static(int offset, int count) {
    const float v = a_[offset] > b_[offset] ? level(hi_value_) : level(lo_value_);
    std::fill_n(output_ + offset, count, v);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
