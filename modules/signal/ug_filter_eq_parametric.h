#pragma once
// "Parametric EQ": a peaking equaliser, one second-order section with its
// centre at "Pitch", a bandwidth of one octave per volt of "Resonance" and
// a centre gain of 10 dB per volt of "Boost/Cut". At 0 V of Boost/Cut it
// passes the signal unchanged.
//
// Pins: 0 "Signal", 1 "Pitch", 2 "Resonance", 3 "Output", 4 "Mode" (not
// read), 5 "Boost/Cut", 6 "Freq Scale".
// Threads: the engine's thread.

#include "engine/ug_base.h"

class ug_filter_eq_parametric : public ug_base {
public:
    ug_filter_eq_parametric();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal, pn_pitch, pn_resonance, pn_output, pn_mode, pn_boost, pn_freq_scale };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // The normalised coefficients b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
    struct coefficients {
        float c0, c1, c2, c3, c4;
    };
    // For pitch v, resonance q and boost/cut g (1.0 = 10 V) at the sample
    // rate fs, under the given "Freq Scale".
    static coefficients coefficients_for(float v, float q, float g, float fs, int16_t freq_scale);

    coefficients present() const { return {c0_, c1_, c2_, c3_, c4_}; }
    bool is_settled() const { return settled_; }

private:
    void process_pitch_run(int offset, int count);
    void process_fixed(int offset, int count);
    void process_hold(int offset, int count);
    void set_coefficients(const coefficients& c);
    void settle_check();

    float x1_ = 0, x2_ = 0;
    float y1_ = 0, y2_ = 0;
    float c0_ = 1, c1_ = 0, c2_ = 0, c3_ = 0, c4_ = 0;
    float hold_ = 0;
    bool settled_ = false;
    int16_t mode_ = 0; // "Mode": kept for documents, read by nothing
    int16_t freq_scale_ = 0;
    float fs_ = 44100.0f;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
    float* boost_ = nullptr;
};
