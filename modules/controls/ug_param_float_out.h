#pragma once
// ug_param_float_out: the engine half of "Patch Parameter - Level Out". It
// follows the level of "Signal in" with one of six meter responses and, a
// few times a second ("Update Rate"), publishes the level for the panel and
// asks it to refresh ("refr"). It sleeps once the input has stopped and the
// level has settled; a new input state wakes it.
//
// Engine's thread; the published level is read by the UI thread.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <atomic>
#include <cstdint>

class ug_param_float_out : public ug_base {
public:
    enum pin : int { pn_signal_in, pn_midi_in, pn_midi_out, pn_response, pn_update_rate };
    enum response_kind : int16_t { vu, ppm, peak, headroom, dc_fast, dc_average };

    ug_param_float_out();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Samples between publications: sr / (rate + 0.03), at least one; a
    // rate of 0 or less counts as 10 Hz.
    static int32_t update_period(double sample_rate, int rate);

    // Any thread: the level last published (-1000 before the first).
    float get_published_level() const { return published_.load(std::memory_order_relaxed); }
    int32_t get_period() const { return period_; }
    float get_envelope() const { return envelope_; }
    bool is_measuring() const { return timer_armed_; }

private:
    using sample_routine = void (ug_param_float_out::*)(int, int);

    // A response outside the list counts as the pin's default, DC (Fast).
    response_kind response() const;
    void choose_routine();
    void timer();
    void measure_rms(int offset, int count);
    void measure_peak(int offset, int count);
    void measure_average(int offset, int count);

    std::atomic<float> published_{0.0f};
    int16_t response_ = peak;
    int16_t update_rate_ = 10;
    float* in_ = nullptr;
    bool idle_ = false;
    bool timer_armed_ = false;
    sample_routine chosen_ = &ug_param_float_out::measure_peak;
    int32_t period_ = 1;
    float attack_ = 0;
    float release_ = 0;
    float envelope_ = 0;
    float mean_square_ = 0;
    float mean_square_coef_ = 0;
    // Placeholders: the module reads and writes no MIDI.
    midi_input midi_in_;
    midi_output midi_out_;
};
