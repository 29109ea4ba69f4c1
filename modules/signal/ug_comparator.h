#pragma once
// "Comparator": outputs "Hi Out Val" while Input A is strictly above Input
// B, else "Lo Out Val" (both in volts, so equal inputs give the low level).
// A streaming input is compared sample by sample; a static one is read once
// per call at the call's first sample.
//
// Pins: 0 "Input A", 1 "Input B", 2 "Output", 3 "Hi Out Val", 4 "Lo Out Val".
// Threads: the engine's thread.

#include "engine/ug_base.h"

class ug_comparator : public ug_base {
public:
    ug_comparator();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_input_a, pn_input_b, pn_output, pn_hi_out_val, pn_lo_out_val };

    void list_interface(InterfaceObjectArray& pins) override;

private:
    // Which inputs stream: both, only B (A read once), only A (B read once).
    enum class streams { both, b_only, a_only };
    template <streams S> void process_compare(int offset, int count);
    void process_static(int offset, int count);

    float* a_ = nullptr;
    float* b_ = nullptr;
    float* output_ = nullptr;
    double hi_value_ = 5.0;
    double lo_value_ = -5.0;
};
