#pragma once
// Modules with one audio input ("Signal in") and one output ("Signal Out")
// that compute each output sample from the input sample alone. The base
// follows the input's stream state: the output announces the same state,
// and a still input is computed for one sub-block more before the module
// rests. Members add their kernel only.

#include "engine/ug_base.h"

class ug_generic_1_1 : public ug_base {
public:
    ug_generic_1_1();

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

protected:
    // count output samples from the input, both starting at offset.
    virtual void kernel(int offset, int count) = 0;

    void process_run(int offset, int count);
    void process_static(int offset, int count);

    float* in_ = nullptr;
    float* out_ = nullptr;
};

// 5.0 for a denormal input (exponent field zero, mantissa not), else 0.
class ug_denormal_detect : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};

// The input bit pattern, except that any pattern with a zero exponent field
// (denormals and both zeros) becomes +0.0.
class ug_denormal_stop : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};

class ug_inverter : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};

class ug_rectifier : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};

// Rounds up to the next 1 V step; a tolerance of 6e-7 keeps exact steps
// such as 0.2 where they are.
class ug_math_ceil : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};

// Rounds toward zero to a 1 V step (negative inputs go up, as patches
// expect); the tolerance lies away from zero, keeping exact steps of
// either sign.
class ug_math_floor : public ug_generic_1_1 {
public:
    ug_base* create_instance() override;

protected:
    void kernel(int offset, int count) override;
};
