/*
 * Converts each arriving float to a sample level and lets a smart_output write the jump or ramp
 * into the output block. An event on the input sets the target and installs process_ramp, which
 * runs until the output reports that it may sleep.
 */
#include "modules/signal/ug_float_to_volts.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/finite_values.h"

#include <new>

ug_float_to_volts::ug_float_to_volts() {
    set_process(&ug_base::process_sleep);
}

ug_base* ug_float_to_volts::create_instance() {
    return new (std::nothrow) ug_float_to_volts;
}

void ug_float_to_volts::bind_pin_variable(int pin_index, UPlug* plug) {
    switch (pin_index) {
    case pn_smoothing:
        plug->data = &smoothing_;
        break;
    case pn_float_in:
        plug->data = &input_;
        input_plug_ = plug;
        break;
    case pn_volts_out:
        output_plug_ = plug; // the ramp writes its block
        break;
    default:
        return;
    }
    plug->buffer_pointer = nullptr;
}

void ug_float_to_volts::open() {
    ug_base::open();
    output_.attach(output_plug_);
    set_process(&ug_base::process_sleep);
}

void ug_float_to_volts::wake() {
    ug_base::wake();
    output_.reset_countdown();
}

void ug_float_to_volts::on_plug_state_change(uint32_t time, connector* c, state_type) {
    if (c->destination != input_plug_) return;
    // With n left at 0 the value jumps, as events at time 0 do whatever the smoothing. At 44100
    // Hz, smooth gives 44100 / 32 = 1378 samples, about 31 ms. The factor 0.1 below turns volts
    // into samples, where 1.0 means 10 V.
    int32_t n = 0;
    if (time != 0) {
        if (smoothing_ == fast) n = 4;
        if (smoothing_ == smooth) n = static_cast<int32_t>(get_engine()->GetSampleRate()) / 32;
    }
    // A value that is not finite would stay in every later ramp: it counts
    // as the pin's default, 0.
    output_.set_value_ramped(time, finite_values::or_zero(input_) * 0.1f, n);
    set_process(&ug_float_to_volts::process_ramp);
}

void ug_float_to_volts::process_ramp(int offset, int count) {
    bool may_sleep = true;
    output_.process(offset, count, may_sleep);
    if (may_sleep) set_process(&ug_base::process_sleep);
}
