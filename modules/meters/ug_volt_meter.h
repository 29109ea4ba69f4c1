#pragma once
// ug_volt_meter ("Volt Meter"): a moving average of "Signal in" (DC) or of
// its square (AC RMS, shown as the mean square) with a time constant of
// 1000 samples, published 2 or 5 times a second ("Update Rate"; 0 or less
// counts as 2). Once the input stops streaming and the value has settled,
// the module sleeps until its input changes again.
//
// Engine's thread, except display_value.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <atomic>
#include <cstdint>

class ug_volt_meter : public ug_base {
public:
    enum pin : int { pn_signal_in, pn_mode, pn_update_rate, pn_midi_in, pn_midi_out };
    enum mode_t : int16_t { mode_dc = 0, mode_ac_rms = 1 };
    // Samples the moving average spans.
    static constexpr int span = 1000;

    ug_volt_meter();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    float display_value() const { return display_.load(std::memory_order_relaxed); }
    float average() const { return average_; }
    // Samples between updates for the current rate (at least 1).
    int update_interval() const;
    bool timer_running() const { return timer_running_; }

private:
    void select_routine();
    void process_dc(int offset, int count);
    void process_rms(int offset, int count);
    void update();

    std::atomic<float> display_{0.0f};
    float average_ = 0.0f;
    float* signal_ = nullptr;
    int16_t mode_ = mode_dc;
    int16_t update_rate_ = 0;
    process_routine streaming_ = &ug_base::process_nothing;
    bool input_stopped_ = false;
    bool timer_running_ = false;
    midi_input midi_in_; // placeholders of the pin layout
    midi_output midi_out_;
};
