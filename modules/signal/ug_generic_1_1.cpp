/*
 * Runs a per-sample kernel over one input and writes the result to one output. The shared base
 * picks the process routine from the input's stream state: process_run while it streams,
 * process_static to fill the output after it stops changing, then sleep. Each derived module
 * supplies a kernel that keeps nothing between samples, so splitting a block differently does not
 * alter the result.
 */
#include "modules/signal/ug_generic_1_1.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t exponent_bits = 0x7F800000u;
constexpr uint32_t mantissa_bits = 0x007FFFFFu;

// Bit patterns are copied, never computed with: the engine runs with
// denormals read as zero, so arithmetic would not see them.
uint32_t bits_of(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Samples hold a tenth of the voltage, so multiplying by 10 makes one volt one whole step.
constexpr float step_up = 10.0f;
constexpr float step_down = 0.1f; // 0.100000001490116...
constexpr float tolerance = 6e-7f;
} // namespace

ug_generic_1_1::ug_generic_1_1() {
    set_process(&ug_generic_1_1::process_run);
}

void ug_generic_1_1::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &in_).default_text("0");
    pins.audio_out("Signal Out", &out_);
}

void ug_generic_1_1::open() {
    set_process(&ug_generic_1_1::process_run);
    ug_base::open();
}

void ug_generic_1_1::on_plug_state_change(uint32_t time, connector*, state_type s) {
    reactivate();
    get_plug(pn_signal_out)->TransmitState(time, s);
    if (s == ST_RUN) {
        set_process(&ug_generic_1_1::process_run);
    } else {
        // process_static counts this down. A count left used up by an earlier rest would otherwise
        // put the module to sleep after a single call.
        reset_sleep_countdown();
        set_process(&ug_generic_1_1::process_static);
    }
}

void ug_generic_1_1::process_run(int offset, int count) {
    kernel(offset, count);
}

void ug_generic_1_1::process_static(int offset, int count) {
    kernel(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

ug_base* ug_denormal_detect::create_instance() {
    return new (std::nothrow) ug_denormal_detect;
}

void ug_denormal_detect::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        const uint32_t b = bits_of(in_[i]);
        // The masks leave out the sign bit, so negative denormals are detected too, while either
        // zero gives 0.
        out_[i] = (b & exponent_bits) == 0 && (b & mantissa_bits) != 0 ? 5.0f : 0.0f;
    }
}

ug_base* ug_denormal_stop::create_instance() {
    return new (std::nothrow) ug_denormal_stop;
}

void ug_denormal_stop::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        uint32_t b = bits_of(in_[i]);
        // Infinities and NaNs have a nonzero exponent field and pass through bit for bit.
        if ((b & exponent_bits) == 0) b = 0;
        std::memcpy(&out_[i], &b, sizeof b);
    }
}

ug_base* ug_inverter::create_instance() {
    return new (std::nothrow) ug_inverter;
}

void ug_inverter::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = -in_[i];
}

ug_base* ug_rectifier::create_instance() {
    return new (std::nothrow) ug_rectifier;
}

void ug_rectifier::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) out_[i] = std::fabs(in_[i]);
}

ug_base* ug_math_ceil::create_instance() {
    return new (std::nothrow) ug_math_ceil;
}

void ug_math_ceil::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        // In double, 10 * 0.2f is about 2.00000003, which a plain ceil would raise to 3. Less the
        // tolerance it is 1.9999994, giving 2 steps and an output of 0.2.
        const double steps = std::ceil(double{step_up} * in_[i] - double{tolerance});
        out_[i] = static_cast<float>(double{step_down} * steps);
    }
}

ug_base* ug_math_floor::create_instance() {
    return new (std::nothrow) ug_math_floor;
}

void ug_math_floor::kernel(int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        // The tolerance points away from zero, so that exact negative steps
        // (-0.2, -0.7) stay where they are as positive ones do.
        const double scaled = double{step_up} * in_[i];
        // For -0.7f, scaled is about -6.9999999, which would truncate to -6; the tolerance carries
        // it just past -7, giving -0.7. An input of -0.25 scales to -2.5 and gives -0.2.
        const double steps = std::trunc(scaled + std::copysign(double{tolerance}, scaled));
        out_[i] = static_cast<float>(double{step_down} * steps);
    }
}
