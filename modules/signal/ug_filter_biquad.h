#pragma once
// "Moog Filter" (and the legacy "Filter2 obsolete" and "Filter obs"): a
// four-pole low-pass ladder, four one-pole sections in series with
// resonance feedback from the last one and a cubic soft limiter on it.
// Coefficients come through the shared tables "Moog LP Scale" and
// "Moog LP kp". Once a whole sub-block of output is constant with a static
// input, it announces ST_STOP and sleeps.
//
// Pins: 0 "Signal", 1 "Pitch", 2 "Resonance", 3 "Output", 4 "Mode" and
// 5 "Boost/Cut" (neither read), 6 "Freq Scale".
// Threads: the engine's thread.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"

class ug_filter_biquad : public ug_base {
public:
    ug_filter_biquad();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal, pn_pitch, pn_resonance, pn_output, pn_mode, pn_boost, pn_freq_scale };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    struct coefficients {
        float p, k, scale;
    };
    // For pitch v (1.0 = 10 V) under the present "Freq Scale"; after open.
    coefficients coefficients_for(float v) const;

    coefficients present() const { return {p_, k_, scale_}; }
    float feedback() const { return r_; }
    bool is_settled() const { return settled_; }

private:
    template <bool FlushSections> void process_fixed(int offset, int count);
    void process_pitch_run(int offset, int count);
    void set_coefficients(float v, float q);
    // y1..y4, x_prev, y1_prev..y3_prev as a routine keeps them at the end
    // of its block.
    void store_states(const float (&s)[8]);
    void choose_routine();
    void settle_check();

    float y1_ = 0, y2_ = 0, y3_ = 0, y4_ = 0;
    float x_prev_ = 0, y1_prev_ = 0, y2_prev_ = 0, y3_prev_ = 0;
    float p_ = 0, k_ = 0;
    float scale_ = 0;
    float r_ = 0;
    bool settled_ = true;
    int16_t freq_scale_ = 0;
    // "Mode" and "Boost/Cut": kept for documents, read by nothing.
    int16_t unused_mode_ = 0;
    float* unused_boost_ = nullptr;
    float fs_ = 44100.0f;
    const ULookup* scale_table_ = nullptr;
    const ULookup* kp_table_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* output_ = nullptr;
};
