#pragma once
// "Monostable": a rising logic edge on "Signal in" starts a 5 V pulse of
// "Pulse Length" (10 V = 1 second, at least one sample). Edges during a
// pulse are ignored. A pulse shorter than a sub-block ends in the scanning
// routine; a longer one is ended by a scheduled call, so the module may
// rest meanwhile.

#include "engine/ug_base.h"

class ug_monostable : public ug_base {
public:
    ug_monostable();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_pulse_length, pn_signal_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Longest pulse in samples: its end stays within the engine's signed
    // time comparisons.
    static constexpr uint32_t longest_pulse = 0x7FFFFFFFu;

private:
    void process_main(int offset, int count);
    // The "Signal in" sample at the clock through the hysteresis; a rising
    // edge with no pulse running starts one.
    void on_input_edge();
    void end_pulse();
    void end_pulse_call();
    bool pulse_running() const { return out_level_ != 0.0f; }

    float* in_ = nullptr;
    float* length_ = nullptr;
    float* out_ = nullptr;
    uint32_t pulse_end_ = 0xFFFFFFFFu;
    bool logic_ = false;
    float out_level_ = 0;
    state_type input_state_ = ST_STOP;
};
