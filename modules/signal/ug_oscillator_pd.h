#pragma once
// ug_oscillator_pd ("Phase Dist Osc"): a phase-distortion oscillator. The
// phase runs through a piecewise-linear transfer whose breakpoints move with
// "Modulation Depth" before it reads one cosine table, bending the cosine
// towards a saw, square, pulse, double sine or saw-pulse. The resonant shapes
// instead play a cosine at (10 w + 1) times the fundamental under a window
// that restarts every cycle. With "Wave2" set the two shapes alternate cycle
// by cycle. A one-pole high-pass of about 7 Hz removes the shapes' DC.
//
// Threads: open on the build thread; everything else on the engine's.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"
#include "modules/signal/pitch_lookup.h"

#include <cstdint>

class Uwavetable;

class ug_oscillator_pd : public ug_base {
public:
    enum pin : int { pn_pitch, pn_depth, pn_audio_out, pn_wave1, pn_wave2, pn_freq_scale };
    enum shape_value : int16_t {
        sh_none = -1,
        sh_saw,
        sh_square,
        sh_pulse,
        sh_dbl_sine,
        sh_saw_pulse,
        sh_reso1,
        sh_reso2,
        sh_reso3,
    };

    ug_oscillator_pd();
    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    uint32_t pitch_to_increment(float v) const {
        if (freq_scale_ == 1) return khz_pitch_to_increment(v, sample_rate_);
        return pitch_lookup_ ? octave_pitch_to_increment(pitch_lookup_->data, v) : 0;
    }

    uint32_t get_increment() const { return increment_; }
    bool is_silent() const { return silent_; }
    float get_dc_coefficient() const { return dc_coefficient_; }

private:
    // Position X + w x S (resonant shapes: X) and value Y (resonant: S).
    struct breakpoint {
        float x, y, s;
    };
    static constexpr int max_breakpoints = 12; // two shapes of at most six

    void build_breakpoints();
    void set_increment(uint32_t inc);
    void choose_process_routine();
    float next_sample(float w);
    void advance(uint32_t inc);

    template <bool PitchRuns> void process_sound(int offset, int count);
    void process_silent(int offset, int count);
    void process_silent_streaming(int offset, int count);

    float present(const float* buffer) const { return buffer[block_position()]; }

    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    bool silent_ = false;
    int16_t wave1_ = sh_saw;
    int16_t wave2_ = sh_saw;
    int16_t freq_scale_ = 0;
    breakpoint points_[max_breakpoints] = {};
    int wave_start_[3] = {};
    bool wave_is_reso_[2] = {};
    int wave_index_ = 0;
    int segment_ = 0;
    float dc_ = 0;
    float dc_coefficient_ = 0;
    const Uwavetable* table_ = nullptr;
    ULookup_Integer* pitch_lookup_ = nullptr;
    double sample_rate_ = 44100.0;

    float* pitch_ = nullptr;
    float* depth_ = nullptr;
    float* out_ = nullptr;
};
