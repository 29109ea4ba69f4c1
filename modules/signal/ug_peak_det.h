#pragma once
// "Peak Follower": follows the magnitude of "Signal in", rising with the
// "Attack" and falling with the "Decay" time constant (1 ms per volt). The
// output streams for as long as the module runs.

#include "engine/ug_base.h"

class ug_peak_det : public ug_base {
public:
    ug_peak_det();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_attack, pn_decay, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // The per-sample factor of a rate input's sample r (1.0 = 10 V): a time
    // constant of r / 100 seconds, r at least 0.001.
    static float coefficient(float r, double sample_rate);

private:
    void follow_static(int offset, int count);
    void follow_stream(int offset, int count);

    float level_ = 0;
    float* in_ = nullptr;
    float* attack_ = nullptr;
    float* decay_ = nullptr;
    float* out_ = nullptr;
    float attack_coef_ = 0;
    float decay_coef_ = 0;
};
