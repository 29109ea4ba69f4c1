#pragma once
// "FloatToVolts": turns a float value into a voltage (a float of 1.0 gives
// 1 V), jumping or ramping to each new value ("Smoothing": none, 4 samples
// or about 30 ms). Pins come from the type's fixed table.

#include "engine/smart_output.h"
#include "engine/ug_base.h"

#include <cstdint>

class ug_float_to_volts : public ug_base {
public:
    enum smoothing_kind : int16_t { none = 0, fast = 1, smooth = 2 };

    ug_float_to_volts();
    ug_base* create_instance() override;
    // Pin order of the type's fixed pin table.
    enum pin : int { pn_smoothing, pn_float_in, pn_volts_out };

    void bind_pin_variable(int pin_index, UPlug* plug) override;
    void open() override;
    void wake() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

private:
    void process_ramp(int offset, int count);

    float input_ = 0;
    int16_t smoothing_ = 0;
    smart_output output_{smart_output::ramp_linear, 4};
    UPlug* input_plug_ = nullptr;
    UPlug* output_plug_ = nullptr;
};
