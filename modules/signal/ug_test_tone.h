#pragma once
// "1 KHz Tone": a fixed 1 kHz sine of 5 V amplitude, for checking levels
// and pitch. The first sample is already one step into the cycle.

#include "engine/ug_base.h"

class ug_test_tone : public ug_base {
public:
    ug_test_tone();
    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

private:
    void process_tone(int offset, int count);

    float phase_ = 0; // radians
    float step_ = 0;  // radians per sample
    float* out_ = nullptr;
};

// The skeleton new module classes start from: one input, one output, a
// process routine that does nothing. No module type makes it.
class ug_template : public ug_base {
public:
    ug_template();
    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

private:
    void process_template(int offset, int count);

    float* out_ = nullptr;
};
