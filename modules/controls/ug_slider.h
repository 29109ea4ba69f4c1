#pragma once
// ug_slider: the DSP side of "Slider" (knob, slider, value button). It
// outputs its document control's value on "Signal Out" and glides to each
// new value the panel or a MIDI controller gives it; program changes and
// the quiet restore after a build (command 2) jump.
//
// Units: the document keeps volts, "Lo Value" and "Hi Value" are volts; the
// output and the value held here are volts x 0.1 (1.0 = 10 V).
//
// Threads: the engine's thread, except get_value_text (the UI thread's
// refresh), which reads an atomic copy of the value.

#include "engine/smart_output.h"
#include "engine/ug_control.h"

#include <atomic>
#include <cstdint>

class ug_slider : public ug_control {
public:
    // Pin (and plug) order after the six of ug_control, as stored patches
    // rely on it.
    enum pin : int {
        pn_signal_out = 6,
        pn_lo_value,
        pn_hi_value,
        pn_appearance,
        pn_show_readout,
        pn_show_title,
    };
    // Appearances that are buttons: their values snap to "Lo Value" or "Hi
    // Value", and they switch within button_ramp_length samples.
    static bool is_button(int appearance);
    static constexpr int32_t button_ramp_length = 4;

    ug_slider();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void wake() override;

    void restore_value(int32_t program, bool glide) override;
    bool set_controller_value(float value) override;
    // "%.3f" of the value in volts.
    CString get_value_text() const override;
    // The value in volts, unrounded.
    bool get_value_precise(double& volts) const override;
    // (volts - lo) / (hi - lo), never below 0; 0 when lo equals hi.
    float get_value_as_float() override;

    // Samples a glide takes: button_ramp_length for buttons, else the
    // sample rate / 32.
    int32_t ramp_length() const;
    float get_value() const { return value_; }

private:
    void set_current(float v);
    void glide_to(int32_t length);
    void process_ramp(int offset, int count);

    float value_ = 0.0f;
    std::atomic<float> shown_value_{0.0f};
    float hi_ = 10.0f; // volts, as the pins' default texts
    float lo_ = 0.0f;
    int16_t appearance_ = 0;
    smart_output out_{smart_output::ramp_linear, button_ramp_length};
};
