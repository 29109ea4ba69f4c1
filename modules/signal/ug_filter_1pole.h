#pragma once
// "1 Pole LP" and "1 Pole HP": a one-pole low-pass, and the high-pass that
// outputs the input minus that low-pass. The cutoff comes as a pitch (1 V
// per octave, 5 V = 440 Hz, or 1 V per kHz) through the shared coefficient
// table "1 pole l". Once a static input has been absorbed the filter holds
// its output for one sub-block, announces ST_STOP and sleeps.
//
// Pins: 0 "Signal", 1 "Pitch", 2 "Output", 3 "Freq Scale".
// Threads: the engine's thread.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"

class ug_filter_1pole : public ug_base {
public:
    ug_filter_1pole() : ug_filter_1pole(true) {}

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it; "1 Pole HP" has the same pins.
    enum pin : int { pn_signal, pn_pitch, pn_output, pn_freq_scale };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // The pole coefficient a for a pitch value v (1.0 = 10 V) under the
    // present "Freq Scale". Needs the table, so only after open.
    float coefficient_for(float v) const;

    float coefficient() const { return a_; }
    float state() const { return y_; }
    bool is_settled() const { return settled_; }

protected:
    explicit ug_filter_1pole(bool lowpass);

private:
    template <bool Lowpass> void process_pitch_run(int offset, int count);
    template <bool Lowpass> void process_fixed(int offset, int count);
    void process_hold(int offset, int count);
    void choose_routine();
    void start();
    void settle_check();

    float y_ = 0;
    float a_ = 0;
    bool is_lowpass_;
    bool settled_ = true;
    int16_t freq_scale_ = 0;
    float fs_ = 44100.0f; // the engine's sample rate, from open
    const ULookup* table_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* output_ = nullptr;
};

class ug_filter_1pole_hp : public ug_filter_1pole {
public:
    ug_filter_1pole_hp() : ug_filter_1pole(false) {}
    ug_base* create_instance() override;
};
