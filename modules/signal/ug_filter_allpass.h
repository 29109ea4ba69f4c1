#pragma once
// "All Pass": a second-order all-pass, (c2 - c1 z^-1 + z^-2) / (1 - c1 z^-1
// + c2 z^-2), with poles at radius exp(-pi d g) and angle 2 pi g: the
// centre g comes from "Pitch", the width d from "Resonance". Unit gain at
// every frequency. Coefficients come through the shared tables
// "ug_filter_allpass A" and "ug_filter_allpass B".
//
// Pins: 0 "Signal", 1 "Pitch", 2 "Resonance", 3 "Output", 4 "Freq Scale".
// Threads: the engine's thread.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"

class ug_filter_allpass : public ug_base {
public:
    ug_filter_allpass();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal, pn_pitch, pn_resonance, pn_output, pn_freq_scale };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    struct coefficients {
        float c1, c2;
    };
    // For pitch v and resonance q (1.0 = 10 V) under the present "Freq
    // Scale"; after open.
    coefficients coefficients_for(float v, float q) const;

    coefficients present() const { return {c1_, c2_}; }
    bool is_settled() const { return settled_; }

private:
    void process_pitch_run(int offset, int count);
    void process_fixed(int offset, int count);
    void process_hold(int offset, int count);
    void settle_check();

    float s1_ = 0, s2_ = 0;
    float c1_ = 0, c2_ = 0;
    float hold_ = 0; // the output while settled: the input it settled on
    bool settled_ = true;
    int16_t freq_scale_ = 0;
    float fs_ = 44100.0f;
    const ULookup* table_a_ = nullptr;
    const ULookup* table_b_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
};
