#pragma once
// "VoltsToFloat": measures a voltage stream like a level meter and reports
// the reading as a float value a few times a second ("Update Rate"). The
// reading ("Response") is a level in dB (VU, PPM, peak, or headroom, the
// negated level) or in volts (instantaneous, average or RMS). The timer
// stops, and the module rests, once the input is still and the reading has
// stopped changing. Pins come from the type's fixed table.

#include "engine/ug_base.h"

#include <cstdint>

class ug_volts_to_float : public ug_base {
public:
    enum response_kind : int16_t {
        db_vu = 0,
        db_ppm = 1,
        db_peak = 2,
        db_headroom = 3,
        volts_dc_fast = 4,
        volts_dc_average = 5,
        volts_rms = 6,
    };

    ug_volts_to_float();
    ug_base* create_instance() override;
    // Pin order of the type's fixed pin table.
    enum pin : int { pn_volts_in, pn_response, pn_update_rate, pn_float_out };

    void bind_pin_variable(int pin_index, UPlug* plug) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Samples between readings: sr / (rate + 0.03), at least one.
    static int32_t update_interval(double sample_rate, int rate);

private:
    using measuring_routine = void (ug_volts_to_float::*)(int, int);

    void set_coefficients();
    void timer();
    void measure_peak(int offset, int count);
    void measure_average(int offset, int count);
    void measure_rms(int offset, int count);
    response_kind response() const;

    float last_level_ = 0;
    int16_t response_ = db_peak;
    float* in_ = nullptr;
    float output_ = 0;
    measuring_routine measure_ = &ug_volts_to_float::measure_peak;
    int32_t interval_ = 1;
    bool timer_running_ = false;
    bool idle_ = false;
    float attack_ = 0;
    float release_ = 0;
    float envelope_ = 0;
    int16_t update_rate_ = 0;
    float mean_square_ = 0;
    float mean_square_coef_ = 0;
    UPlug* in_plug_ = nullptr;
    UPlug* response_plug_ = nullptr;
    UPlug* rate_plug_ = nullptr;
    UPlug* out_plug_ = nullptr;
};
