#pragma once
// "Delay" and "Delay2": a ring-buffer delay line whose length is the
// "Delay Time (secs)" setting (0 to 10 s), read at a point chosen by the
// "Modulation" input, with feedback of the output into the line and an
// optional linear interpolation between two samples.
//
// The read point: p = (centre - m) x size for a modulation sample m (1.0 =
// 10 V), truncated, clamped to 1..size; the output lags the input by size -
// offset samples. "Delay" (centre 0.5) gives the full length less one
// sample at +5 V and no delay at -5 V; "Delay2" (centre 1.0) the full
// length at 10 V and none at 0 V.
//
// The ring holds 10 s from open on, so a new delay time never allocates on
// the audio thread; it only changes the used length and empties the line.
// Once the input stops streaming the line plays out its content and sleeps
// after its output has been exactly 0 for a whole ring length.
//
// Pins: 0 "Signal In", 1 "Modulation", 2 "Signal Out",
// 3 "Delay Time (secs)", 4 "Interpolate Output", 5 "Feedback".
// Threads: the engine's thread.

#include "engine/ug_base.h"

#include <memory>

class ug_delay : public ug_base {
public:
    static constexpr float max_seconds = 10.0f;

    ug_delay() : ug_delay(0.5f, 0.25f) {}
    ~ug_delay() override;

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it; "Delay2" has the same pins.
    enum pin : int { pn_signal_in, pn_modulation, pn_signal_out, pn_delay_time, pn_interpolate, pn_feedback };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // The ring length for a delay time at a sample rate: the time clamped to
    // 0..10 s (not a number counts as 0), at least one sample.
    static int ring_size_for(float seconds, double sample_rate);

    int ring_size() const { return size_; }
    int read_offset() const { return read_offset_; }
    float fraction() const { return fraction_; }

protected:
    // centre: the modulation value that reads at the line's start; seconds:
    // the delay time until a document sets it.
    ug_delay(float centre, float seconds);
    // The pins, with the modulation and delay-time texts of the variant.
    void list_pins(pin_list& pins, const char* modulation_default, const char* modulation_range,
                   const char* modulation_hint, const char* time_default);

private:
    template <bool Interpolate, bool ModRuns, bool FeedbackRuns> void process_line(int offset, int count);
    void process_silence_watch(int offset, int count);
    void size_ring();
    // The fraction is read only by the interpolating routines; the others
    // leave it to the next change of a static modulation.
    template <bool WithFraction = true> void set_read_offset(float modulation);
    void choose_routine();

    float max_time_;
    float centre_;
    bool interpolate_ = false;
    float fraction_ = 0;
    int write_index_ = 0;
    int size_ = 1;
    int capacity_ = 0;
    std::unique_ptr<float[]> ring_;
    float* input_ = nullptr;
    float* output_ = nullptr;
    float* modulation_ = nullptr;
    float* feedback_buffer_ = nullptr;
    int read_offset_ = 1;
    float feedback_ = 0;
    process_routine inner_ = nullptr;
    float last_out_ = 0;
};

class ug_delay2 : public ug_delay {
public:
    ug_delay2() : ug_delay(1.0f, 1.0f) {}
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};
