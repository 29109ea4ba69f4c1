#pragma once
// "SV Filter": a resonant two-integrator state-variable filter with four
// outputs. "Resonance" sets the damping and an upper limit on the
// frequency coefficient that keeps the recursion stable (shared tables
// "ug_filter_sv Cutoff" and "ug_filter_sv Resonance Limit"). When only
// "Low Pass" or only "Hi Pass" is wired, cheaper routines compute just that
// output and leave the others unwritten.
//
// Pins: 0 "Signal", 1 "Pitch", 2 "Resonance", 3 "Low Pass", 4 "Hi Pass",
// 5 "Band Pass", 6 "Band Reject", 7 "Freq Scale".
// Threads: the engine's thread.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"

class ug_filter_sv : public ug_base {
public:
    ug_filter_sv();

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_signal,
        pn_pitch,
        pn_resonance,
        pn_low_pass,
        pn_hi_pass,
        pn_band_pass,
        pn_band_reject,
        pn_freq_scale
    };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    // Its routines only write their outputs.
    bool clones_share_unwired_outputs() const override { return true; }

    struct resonance_terms {
        float damping, limit;
    };
    // For a resonance r (1.0 = 10 V); after open.
    resonance_terms resonance_for(float r) const;
    // The frequency coefficient F for a pitch v under the present "Freq
    // Scale", before any limit; a static pitch raises the directly
    // computed F to at least 0.00001. After open.
    float frequency_for(float v, bool static_pitch) const;

    float frequency() const { return f_; }
    float limit() const { return f_limit_; }
    float damping() const { return damping_; }
    bool is_settled() const { return settled_; }

    // The routines, named for tests and benchmarks.
    enum class routine { full, lowpass_pitch_run, lowpass_fixed, highpass_fixed, hold, other };
    routine current_routine() const;

private:
    void process_full(int offset, int count);
    void process_lowpass_pitch_run(int offset, int count);
    void process_lowpass_fixed(int offset, int count);
    void process_highpass_fixed(int offset, int count);
    void process_hold(int offset, int count);
    void choose_routine();
    void start();
    void settle_check();

    float bp_ = 0;
    float lp_ = 0;
    float f_ = 0;
    float f_limit_ = 0.78f;
    float damping_ = 2.0f;
    bool lp_only_ = false;
    bool hp_only_ = false;
    bool settled_ = true;
    int16_t freq_scale_ = 0;
    float fs_ = 44100.0f;
    const ULookup* cutoff_table_ = nullptr;
    const ULookup* limit_table_ = nullptr;
    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* low_pass_ = nullptr;
    float* hi_pass_ = nullptr;
    float* band_pass_ = nullptr;
    float* band_reject_ = nullptr;
};
