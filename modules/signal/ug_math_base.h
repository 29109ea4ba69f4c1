#pragma once
// Modules that compute one output from two audio inputs sample by sample.
// The base picks a kernel by which inputs stream: both, only input 1 (input
// 2 read once per call) or only input 2; with neither, one sample is
// computed and held for a sub-block before the module rests. In "Multiply"
// and "Ring Modulator" an input resting at exactly 0 makes the output
// static whatever the other does.

#include "engine/ug_base.h"

class ug_math_base : public ug_base {
public:
    // Pin order of the two-input modules, as stored patches rely on it.
    enum pin : int { pn_input_1, pn_input_2, pn_output };

    ug_math_base();
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    // Both input plugs reached by the downstream voice marking.
    bool has_flagged_input() const override;

protected:
    // Kernels over count samples from offset; "static" inputs are read once,
    // at offset.
    virtual void kernel_both(int offset, int count) = 0;
    virtual void kernel_in2_static(int offset, int count) = 0;
    virtual void kernel_in1_static(int offset, int count) = 0;

    float* in1_ = nullptr;
    float* in2_ = nullptr;
    float* out_ = nullptr;
    bool zero_short_ = false;

private:
    void process_both(int offset, int count);
    void process_in2_static(int offset, int count);
    void process_in1_static(int offset, int count);
    void process_static_start(int offset, int count);
    void process_static_fill(int offset, int count);

    float held_ = 0;
};

// One of the four arithmetic modules, which differ only in Op: the sample
// arithmetic, the flags of the inputs and the first input's hint. Self is
// the module's own class. Defined in ug_math_base.cpp, for these four.
template <class Self, class Op>
class ug_math_op : public ug_math_base {
public:
    ug_math_op();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

protected:
    void kernel_both(int offset, int count) override;
    void kernel_in2_static(int offset, int count) override;
    void kernel_in1_static(int offset, int count) override;
};

struct math_divide;
struct math_multiply;
struct math_subtract;
struct math_ring;

// "Divide": V1 / V2 volts; a zero divisor gives 0.
class ug_math_div final : public ug_math_op<ug_math_div, math_divide> {};
// "Multiply": V1 x V2 volts.
class ug_math_mult final : public ug_math_op<ug_math_mult, math_multiply> {};
// "Subtract": input 1 minus input 2.
class ug_math_sub final : public ug_math_op<ug_math_sub, math_subtract> {};
// "Ring Modulator": the plain product of the samples (V1 x V2 / 10 volts).
class ug_multiplier final : public ug_math_op<ug_multiplier, math_ring> {};

// "Quantiser": the input rounded to the nearest multiple of the step, halves
// upward as the single-precision step falls; steps up to 1e-9 count as
// 1e-9.
class ug_quantiser : public ug_math_base {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_step_size, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;

protected:
    void kernel_both(int offset, int count) override;
    void kernel_in2_static(int offset, int count) override;
    void kernel_in1_static(int offset, int count) override;
};
