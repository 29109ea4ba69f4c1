#pragma once
// smart_output: the output writer of control-rate modules. A new value
// arrives as a ramp (jump, linear or cubic over n samples); while the ramp
// runs the plug streams (ST_RUN), when it ends the plug announces ST_STATIC
// at the last ramp sample, the held value is written for one more sub-block
// (so every sample of the buffer holds it) and then nothing is written.
//
//     smart_output out_{smart_output::ramp_linear, 20};
//     void open() override { ug_base::open(); out_.attach(get_plug(2)); }
//     void on_input_change(uint32_t t) { out_.set_value(t, level_); }
//     void process(int offset, int count) {
//         bool can_sleep = true;
//         out_.process(offset, count, can_sleep);
//         if (can_sleep) set_process(&ug_base::process_sleep);
//     }
//
// Engine thread, except attach (the thread that opens modules).

#include "engine/state_type.h"

#include <cstdint>

class UPlug;
class dsp_engine;

class smart_output {
public:
    enum : int32_t { ramp_jump = 0, ramp_linear = 1, ramp_cubic = 2 };

    explicit smart_output(int32_t ramp_mode = ramp_jump, int32_t default_ramp_length = 0)
        : default_ramp_length(default_ramp_length), ramp_mode(ramp_mode) {}

    // Binds the output plug and its sample buffer (the plug's storage must
    // exist: call from open()); the held value is written for one sub-block.
    void attach(UPlug* p);
    // Restarts a countdown that has not run out (a module woken with its
    // buffers to write again).
    void reset_countdown();
    // Ramps from the present value to target over n samples, starting with
    // the sample at time. n below 1 (or jump mode) jumps: the next sample is
    // the target. The same target while static does nothing.
    void set_value_ramped(uint32_t time, float target, int32_t n);
    void set_value(uint32_t time, float target) { set_value_ramped(time, target, default_ramp_length); }
    // Writes count samples from buffer_index; clears may_sleep while it still
    // has samples to write, leaves it alone otherwise.
    void process(int buffer_index, int count, bool& may_sleep);

    bool is_static() const { return static_; }
    float get_target() const { return target_; }

    float value = 0.0f; // the value held once the ramp is over
    UPlug* plug = nullptr;
    int32_t default_ramp_length;
    int32_t ramp_mode;
    int32_t static_countdown = 0; // held samples still to write
    float* buffer = nullptr;

private:
    dsp_engine* engine_ = nullptr;
    bool static_ = true;
    float d1_ = 0.0f, d2_ = 0.0f, d3_ = 0.0f; // first, second, third differences
    float running_ = 0.0f;                    // next sample of the ramp
    int32_t samples_left_ = 0;                // ramp samples after the running one
    float target_ = 0.0f;
};
