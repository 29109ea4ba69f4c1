/*
 * Compares two signals and puts out one of two levels. State changes select a version of the
 * compare loop that matches which inputs stream, or a resting routine that fills the block with
 * one result and then sleeps. The levels are parameters in volts, converted at each call instead
 * of being stored.
 */
#include "modules/signal/ug_comparator.h"

#include <algorithm>
#include <new>

namespace {

// The output levels from volts; read at every call, so a new setting takes
// effect at the next one.
float level(double volts) {
    // Signal units are a tenth of a volt value: 5 V becomes 0.5.
    return static_cast<float>(volts * 0.1);
}

} // namespace

ug_comparator::ug_comparator() {
    set_process(&ug_comparator::process_compare<streams::both>);
}

ug_base* ug_comparator::create_instance() {
    return new (std::nothrow) ug_comparator;
}

void ug_comparator::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input A", &a_)
        .default_text("8")
        .hint("The 2 inputs are compared.  The output goes either high or low depending");
    // Both inputs default to 8 V, which counts as equal, so an untouched comparator rests at "Lo
    // Out Val".
    pins.audio_in("Input B", &b_).default_text("8");
    pins.audio_out("Output", &output_).default_text("0");
    pins.double_param("Hi Out Val", &hi_value_).default_text("5");
    pins.double_param("Lo Out Val", &lo_value_).default_text("-5");
}

void ug_comparator::on_plug_state_change(uint32_t time, connector*, state_type) {
    const state_type a = get_plug(pn_input_a)->state;
    const state_type b = get_plug(pn_input_b)->state;
    state_type out = std::max(a, b);
    if (out == ST_RUN) {
        // At least one input streams here, so once both and B alone are ruled out, only A is left.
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
    get_plug(pn_output)->TransmitState(time, out);
}

// S is known at compile time, so the choice between a held value and a fresh sample costs nothing
// in the loop.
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
        // A comparison with not-a-number is false, so it gives the low level as well.
        out[i] = x > y ? hi : lo;
    }
}

void ug_comparator::process_static(int offset, int count) {
    // Inputs and levels are read again at every call until the module sleeps, so the fill follows
    // a level changed in the meantime.
    const float v = a_[offset] > b_[offset] ? level(hi_value_) : level(lo_value_);
    std::fill_n(output_ + offset, count, v);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
