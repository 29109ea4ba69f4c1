/*
 * Produces a sine by adding a fixed step to a running phase, and announces its output as streaming
 * once, at open; later state changes are ignored. The second class sets up pins and announces a
 * streaming output in the same way, but its process routine leaves the buffer untouched.
 */
#include "modules/signal/ug_test_tone.h"

#include "engine/QvAudioMaster.h"

#include <cmath>
#include <new>

namespace {
constexpr double two_pi = 6.283185307179586;
constexpr float two_pi_single = 6.2831855f;
constexpr float radians_per_second = 6283.1855f; // 2 pi x 1000
} // namespace

ug_test_tone::ug_test_tone() {
    set_process(&ug_test_tone::process_tone);
}

ug_base* ug_test_tone::create_instance() {
    return new (std::nothrow) ug_test_tone;
}

void ug_test_tone::on_plug_state_change(uint32_t, connector*, state_type) {}

void ug_test_tone::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_out("Signal Out", &out_).default_text("0").hint("Output Signal");
}

void ug_test_tone::open() {
    ug_base::open();
    get_plug(pn_signal_out)->TransmitState(clock, ST_RUN);
    phase_ = 0;
    // At 44100 Hz the step is about 0.1425 radians, or 44.1 samples per cycle.
    step_ = static_cast<float>(radians_per_second / get_engine()->GetSampleRate());
}

void ug_test_tone::process_tone(int offset, int count) {
    float phase = phase_;
    for (int i = offset; i < offset + count; ++i) {
        phase += step_;
        out_[i] = static_cast<float>(0.5 * std::sin(double{phase}));
        // Subtracting a full turn keeps the remainder, so the pitch does not drift: 6.3 becomes
        // about 0.0168. One subtraction is enough while the step is below a full turn, that is,
        // above a 1000 Hz sample rate.
        if (phase > two_pi) phase -= two_pi_single;
    }
    phase_ = phase;
}

ug_template::ug_template() {
    set_process(&ug_template::process_template);
}

ug_base* ug_template::create_instance() {
    return new (std::nothrow) ug_template;
}

void ug_template::on_plug_state_change(uint32_t, connector*, state_type) {}

void ug_template::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in").default_text("0").hint("Input signal");
    pins.audio_out("Signal Out", &out_).default_text("0").hint("Output Signal");
}

void ug_template::open() {
    ug_base::open();
    get_plug(pn_signal_out)->TransmitState(clock, ST_RUN);
}

void ug_template::process_template(int, int) {}
