#pragma once
// "NOT Gate": the one-in one-out logic inverter. The output flips at the
// exact sample where the input crosses its hysteresis and is announced
// ST_STATIC there; with the input not streaming it writes its output for
// one sub-block after the last flip and then rests, like the other gates.

#include "modules/signal/ug_generic_1_1.h"

class ug_logic_not : public ug_generic_1_1 {
public:
    ug_logic_not();
    ug_base* create_instance() override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

protected:
    void kernel(int offset, int count) override;

private:
    void process_not(int offset, int count) { kernel(offset, count); }
    // The input's present sample through the hysteresis, at the clock.
    void evaluate();

    bool logic_ = false;
    float value_ = 0.5f;
    state_type input_state_ = ST_STOP;
};
