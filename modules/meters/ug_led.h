#pragma once
// ug_led ("LED Indicator"): watches "Signal in" and publishes 100 while the
// signal rose above "Threshold" since the last update, else 0. The light
// goes on at the very sample (with a refresh at once) and is checked about
// six times a second; once the input stops streaming the module shows one
// more value and sleeps until its input changes again.
//
// ug_peak_meter derives from it and shares the update timer.
//
// Engine's thread, except display_value (any thread; the panel reads it
// after "refr").

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <atomic>
#include <cstdint>

class ug_led : public ug_base {
public:
    enum pin : int { pn_signal_in, pn_threshold, pn_appearance, pn_midi_in, pn_midi_out };
    enum mode_t : int16_t { mode_led = 0, mode_peak = 1 };

    ug_led();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // 0 after construction, -1 after open, then what the panel shows.
    float display_value() const { return display_.load(std::memory_order_relaxed); }
    // Samples between updates (at least 1).
    int update_interval() const { return interval_; }
    bool timer_running() const { return timer_running_; }

    // The peak meter's position for a peak (1.0 = 10 V): response 0 in
    // decibels (a 5 V peak shows 90, 1.125 per decibel, at least -100),
    // else 100 per unit.
    static float peak_position(float peak, int16_t response);

protected:
    void publish(float v);
    void list_midi_placeholders(pin_list& pins);

    int16_t mode_ = mode_led;
    int16_t response_ = 0; // peak meter: 0 decibel, 1 linear
    float* signal_ = nullptr;

private:
    void process_threshold(int offset, int count);
    void process_peak(int offset, int count);
    void update();
    void update_led();
    void update_peak();

    std::atomic<float> display_{0.0f};
    float accumulated_ = 0.0f;
    float* threshold_ = nullptr;
    process_routine streaming_ = &ug_base::process_nothing;
    int interval_ = 1;
    bool input_stopped_ = false;
    bool timer_running_ = false;
    int16_t appearance_ = 0; // "Appearance": nothing reads it
    midi_input midi_in_;     // placeholders of the pin layout
    midi_output midi_out_;
};
