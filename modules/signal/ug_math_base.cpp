#include "modules/signal/ug_math_base.h"

#include <cmath>
#include <new>

namespace {
constexpr float tenth = 0.1f;
constexpr float ten = 10.0f;
constexpr float smallest_step = 1e-9f;

float quantise(float x, float step) {
    if (!(step > smallest_step)) step = smallest_step;
    const double s = step;
    const double multiple = (s * 0.5 + x) / s;
    return static_cast<float>(std::floor(multiple) * s);
}
} // namespace

ug_math_base::ug_math_base() {
    set_process(&ug_math_base::process_static_start);
}

void ug_math_base::on_plug_state_change(uint32_t time, connector*, state_type) {
    reactivate();
    const UPlug* p1 = get_plug(pn_input_1);
    const UPlug* p2 = get_plug(pn_input_2);
    state_type d = p1->state > p2->state ? p1->state : p2->state;
    if (zero_short_) {
        const bool rests_at_zero = (p1->state < ST_RUN && p1->GetSampleValue() == 0.0f) ||
                                   (p2->state < ST_RUN && p2->GetSampleValue() == 0.0f);
        if (rests_at_zero) d = ST_STATIC;
    }
    if (d < ST_RUN) {
        reset_sleep_countdown();
        set_process(&ug_math_base::process_static_start);
    } else if (p1->state < ST_RUN) {
        set_process(&ug_math_base::process_in1_static);
    } else if (p2->state < ST_RUN) {
        set_process(&ug_math_base::process_in2_static);
    } else {
        set_process(&ug_math_base::process_both);
    }
    get_plug(pn_output)->TransmitState(time, d);
}

bool ug_math_base::has_flagged_input() const {
    return (get_plug(pn_input_1)->flags & PF_MARKED) && (get_plug(pn_input_2)->flags & PF_MARKED);
}

void ug_math_base::process_both(int offset, int count) {
    kernel_both(offset, count);
}
void ug_math_base::process_in2_static(int offset, int count) {
    kernel_in2_static(offset, count);
}
void ug_math_base::process_in1_static(int offset, int count) {
    kernel_in1_static(offset, count);
}

void ug_math_base::process_static_start(int offset, int count) {
    kernel_in2_static(offset, 1);
    held_ = out_[offset];
    set_process(&ug_math_base::process_static_fill);
    if (count > 1) process_static_fill(offset + 1, count - 1);
}

void ug_math_base::process_static_fill(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = held_;
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

// --- Divide ------------------------------------------------------------------

ug_base* ug_math_div::create_instance() {
    return new (std::nothrow) ug_math_div;
}

void ug_math_div::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input 1", &in1_)
        .default_text("8")
        .flags(IO_NO_VOICE_MARKING)
        .hint("Input 1 is Divided by Input 2");
    pins.audio_in("Input 2", &in2_).default_text("8");
    pins.audio_out("Output", &out_).default_text("0");
}

void ug_math_div::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        const float b = in2_[i];
        out_[i] = b == 0.0f ? 0.0f : static_cast<float>(double{in1_[i]} / b * double{tenth});
    }
}

void ug_math_div::kernel_in2_static(int offset, int count) {
    const float b = in2_[offset];
    const float factor = b == 0.0f ? 0.0f : static_cast<float>(double{tenth} / b);
    for (int i = offset; i < offset + count; ++i) out_[i] = static_cast<float>(double{factor} * in1_[i]);
}

void ug_math_div::kernel_in1_static(int offset, int count) {
    const float a = static_cast<float>(double{in1_[offset]} * double{tenth});
    for (int i = offset; i < offset + count; ++i) {
        const float b = in2_[i];
        out_[i] = b == 0.0f ? 0.0f : static_cast<float>(double{a} / b);
    }
}

// --- Multiply ----------------------------------------------------------------

ug_base* ug_math_mult::create_instance() {
    return new (std::nothrow) ug_math_mult;
}

void ug_math_mult::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input 1", &in1_)
        .default_text("8")
        .flags(IO_NO_VOICE_MARKING)
        .hint("The 2 inputs are Multiplied");
    pins.audio_in("Input 2", &in2_).default_text("8");
    pins.audio_out("Output", &out_).default_text("0");
}

void ug_math_mult::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i)
        out_[i] = static_cast<float>(double{in2_[i]} * in1_[i] * double{ten});
}

void ug_math_mult::kernel_in2_static(int offset, int count) {
    const double b = in2_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = static_cast<float>(b * in1_[i] * double{ten});
}

void ug_math_mult::kernel_in1_static(int offset, int count) {
    const double a = in1_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = static_cast<float>(a * in2_[i] * double{ten});
}

// --- Subtract ----------------------------------------------------------------

ug_base* ug_math_sub::create_instance() {
    return new (std::nothrow) ug_math_sub;
}

void ug_math_sub::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input 1", &in1_).default_text("8").hint("Input 2 is Subtracted from Input 1");
    pins.audio_in("Input 2", &in2_).default_text("8");
    pins.audio_out("Output", &out_).default_text("0");
}

void ug_math_sub::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = in1_[i] - in2_[i];
}

void ug_math_sub::kernel_in2_static(int offset, int count) {
    const float b = in2_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = in1_[i] - b;
}

void ug_math_sub::kernel_in1_static(int offset, int count) {
    const float a = in1_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = a - in2_[i];
}

// --- Ring Modulator ----------------------------------------------------------

ug_base* ug_multiplier::create_instance() {
    return new (std::nothrow) ug_multiplier;
}

void ug_multiplier::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input 1", &in1_)
        .default_text("8")
        .flags(IO_NO_VOICE_MARKING)
        .hint("The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ");
    pins.audio_in("Input 2", &in2_).default_text("8").flags(IO_NO_VOICE_MARKING);
    pins.audio_out("Output", &out_).default_text("0");
}

void ug_multiplier::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = in2_[i] * in1_[i];
}

void ug_multiplier::kernel_in2_static(int offset, int count) {
    const float b = in2_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = b * in1_[i];
}

void ug_multiplier::kernel_in1_static(int offset, int count) {
    const float a = in1_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = a * in2_[i];
}

// --- Quantiser ---------------------------------------------------------------
// Every kernel divides by the step: multiplying by a rounded reciprocal
// would round exact halves the other way whenever the step rests.

ug_base* ug_quantiser::create_instance() {
    return new (std::nothrow) ug_quantiser;
}

void ug_quantiser::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal In", &in1_).default_text("0");
    pins.audio_in("Step Size", &in2_).default_text("1").hint("Quantisation step size in Volts");
    pins.audio_out("Signal Out", &out_);
}

void ug_quantiser::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = quantise(in1_[i], in2_[i]);
}

void ug_quantiser::kernel_in2_static(int offset, int count) {
    const float step = in2_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = quantise(in1_[i], step);
}

void ug_quantiser::kernel_in1_static(int offset, int count) {
    const float x = in1_[offset];
    for (int i = offset; i < offset + count; ++i) out_[i] = quantise(x, in2_[i]);
}
