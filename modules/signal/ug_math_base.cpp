/*
 * Computes one output from two inputs through kernels that load a resting input once per call
 * instead of once per sample. A change of either input's state picks the kernel and announces the
 * output state. When the result is constant, process_static_start computes one sample into held_
 * and process_static_fill repeats it until the sleep countdown runs out. The arithmetic modules
 * plug an operation struct into ug_math_op, while the quantiser builds its kernels directly on
 * quantise.
 */
#include "modules/signal/ug_math_base.h"

#include <cmath>
#include <new>

namespace {
constexpr float tenth = 0.1f;
constexpr float ten = 10.0f;
constexpr float smallest_step = 1e-9f;

// Adds half a step, divides and floors, all in double. For x = 0.75 and step 0.5 it gets (0.25 +
// 0.75) / 0.5 = 2, so 1.0; for x = -0.75 it gets -1, so -0.5, which is how halves go upward.
float quantise(float x, float step) {
    // The negated test also catches a NaN step, along with zero and negative ones, before the
    // division.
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
    // A product with an input held at 0 stays 0, so the other input's stream is ignored and the
    // branch below computes a single sample. The state is tested with the value because a
    // streaming input may merely pass through 0.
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

// One sample is enough because the result cannot move before the next state change. With a count
// of 1, kernel_in2_static reads each input once. The routine then replaces itself: for a count of
// 64, 1 sample is computed and 63 are copied.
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

// --- Divide, Multiply, Subtract, Ring Modulator ----------------------------
// Each operation gives the output from both samples (both); from input 1
// and input 2 held, prepared once by hold_2 (with_2); and from input 1 held,
// prepared by hold_1, and input 2 (with_1).

struct math_divide {
    static constexpr bool zero_short = false;
    static constexpr int32_t input_1_flags = IO_NO_VOICE_MARKING;
    static constexpr int32_t input_2_flags = 0;
    static constexpr const char* hint = "Input 1 is Divided by Input 2";

    static float both(float a, float b) {
        // Samples are a tenth of the volts, so 8 V / 2 V is 0.8 / 0.2 x 0.1 = 0.4, which is 4 V.
        // Testing for 0 first keeps a zero divisor from producing an infinity or NaN.
        return b == 0.0f ? 0.0f : static_cast<float>(double{a} / b * double{tenth});
    }
    // The factor already contains the tenth and is rounded to float, so with_2 can differ from
    // both in the last digit.
    static float hold_2(float b) { return b == 0.0f ? 0.0f : static_cast<float>(double{tenth} / b); }
    static float with_2(float a, float factor) { return static_cast<float>(double{factor} * a); }
    static float hold_1(float a) { return static_cast<float>(double{a} * double{tenth}); }
    static float with_1(float a, float b) { return b == 0.0f ? 0.0f : static_cast<float>(double{a} / b); }
};

struct math_multiply {
    static constexpr bool zero_short = true;
    static constexpr int32_t input_1_flags = IO_NO_VOICE_MARKING;
    static constexpr int32_t input_2_flags = 0;
    static constexpr const char* hint = "The 2 inputs are Multiplied";

    // 2 V x 3 V is 0.2 x 0.3 x 10 = 0.6, or 6 V. A product of two floats fits a double exactly and
    // the held value stays a double, so all three forms round once and agree.
    static float both(float a, float b) { return static_cast<float>(double{b} * a * double{ten}); }
    static double hold_2(float b) { return b; }
    static float with_2(float a, double b) { return static_cast<float>(b * a * double{ten}); }
    static double hold_1(float a) { return a; }
    static float with_1(double a, float b) { return static_cast<float>(a * b * double{ten}); }
};

struct math_subtract {
    static constexpr bool zero_short = false;
    static constexpr int32_t input_1_flags = 0;
    static constexpr int32_t input_2_flags = 0;
    static constexpr const char* hint = "Input 2 is Subtracted from Input 1";

    static float both(float a, float b) { return a - b; }
    static float hold_2(float b) { return b; }
    static float with_2(float a, float b) { return a - b; }
    static float hold_1(float a) { return a; }
    static float with_1(float a, float b) { return a - b; }
};

struct math_ring {
    static constexpr bool zero_short = true;
    static constexpr int32_t input_1_flags = IO_NO_VOICE_MARKING;
    static constexpr int32_t input_2_flags = IO_NO_VOICE_MARKING;
    static constexpr const char* hint =
        "The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ";

    static float both(float a, float b) { return b * a; }
    static float hold_2(float b) { return b; }
    static float with_2(float a, float b) { return b * a; }
    static float hold_1(float a) { return a; }
    static float with_1(float a, float b) { return a * b; }
};

template <class Self, class Op> ug_math_op<Self, Op>::ug_math_op() {
    zero_short_ = Op::zero_short;
}

template <class Self, class Op> ug_base* ug_math_op<Self, Op>::create_instance() {
    return new (std::nothrow) Self;
}

template <class Self, class Op> void ug_math_op<Self, Op>::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Input 1", &in1_).default_text("8").flags(Op::input_1_flags).hint(Op::hint);
    pins.audio_in("Input 2", &in2_).default_text("8").flags(Op::input_2_flags);
    pins.audio_out("Output", &out_).default_text("0");
}

template <class Self, class Op> void ug_math_op<Self, Op>::kernel_both(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = Op::both(in1_[i], in2_[i]);
}

template <class Self, class Op> void ug_math_op<Self, Op>::kernel_in2_static(int offset, int count) {
    // auto keeps the type the operation holds its value in: double for Multiply, float for the
    // others.
    const auto b = Op::hold_2(in2_[offset]);
    for (int i = offset; i < offset + count; ++i) out_[i] = Op::with_2(in1_[i], b);
}

template <class Self, class Op> void ug_math_op<Self, Op>::kernel_in1_static(int offset, int count) {
    const auto a = Op::hold_1(in1_[offset]);
    for (int i = offset; i < offset + count; ++i) out_[i] = Op::with_1(a, in2_[i]);
}

// The member definitions are in this file, so other files can link only to the instantiations
// listed here; a new operation needs its own line.
template class ug_math_op<ug_math_div, math_divide>;
template class ug_math_op<ug_math_mult, math_multiply>;
template class ug_math_op<ug_math_sub, math_subtract>;
template class ug_math_op<ug_multiplier, math_ring>;

// --- Quantiser ---------------------------------------------------------------
// Every kernel divides by the step: multiplying by a rounded reciprocal
// would round exact halves the other way whenever the step rests.

ug_base* ug_quantiser::create_instance() {
    return new (std::nothrow) ug_quantiser;
}

// The pins take the same positions and buffers as in the other two-input modules, so the base's
// state handling, which looks pins up by its own enum, works unchanged.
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
