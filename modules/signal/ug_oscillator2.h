#pragma once
// ug_oscillator2 ("Oscillator"): the main audio oscillator. Sine, saw, ramp,
// triangle and pulse play the shared band-limited wavetables (wavetables.h);
// white and pink noise come from a linear congruential generator whose
// state all oscillators of an instance share.
//
// Pitch is 1 V per octave (5 V = 440 Hz) or 1 V per kHz. A table is kept
// while the phase increment stays within its bounds; leaving them selects
// the table that fits and crossfades to it over 20 samples. Hard sync resets
// the phase to the fraction of a sample since the rising zero crossing, with
// an optional 4-sample crossfade from the waveform as it would have gone on.
// Phase modulation subtracts Phase Mod x PM Depth cycles from the phase.
//
// The process routine is one of sixteen kernels ({table, ramp, pulse with
// static width, pulse with streaming width} x {pitch static, streaming} x
// {phase modulation static, streaming}), or a composite that calls one: the
// table crossfade and the sync routine. The output always streams.
//
// Threads: open on the build thread; everything else on the engine's.

#include "engine/LookupTable.h"
#include "engine/ug_base.h"
#include "modules/signal/pitch_lookup.h"

#include <cstdint>
#include <vector>

class Uwavetable;

class ug_oscillator2 : public ug_base {
public:
    // Pin (and plug) order, as stored patches rely on it.
    enum pin : int {
        pn_pitch,
        pn_pulse_width,
        pn_waveform,
        pn_audio_out,
        pn_sync,
        pn_phase_mod,
        pn_freq_scale,
        pn_pm_depth,
        pn_smooth_peaks,
        pn_sync_xfade,
    };
    enum waveform_value : int16_t {
        wf_sine,
        wf_saw,
        wf_ramp,
        wf_triangle,
        wf_pulse,
        wf_white_noise,
        wf_pink_noise,
    };
    static constexpr int table_fade_length = 20;
    static constexpr int sync_fade_length = 4;

    ug_oscillator2();
    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    // Increment for a pitch value (1.0 = 10 V) under "Freq Scale".
    uint32_t pitch_to_increment(float v) const {
        if (freq_scale_ == 1) return khz_pitch_to_increment(v, sample_rate_);
        return pitch_lookup_ ? octave_pitch_to_increment(pitch_lookup_->data, v) : 0;
    }

    // What the oscillator plays now (for tests and diagnostics).
    uint32_t get_increment() const { return increment_; }
    uint32_t get_phase() const { return phase_; }
    const Uwavetable* get_current_table() const { return current_table_; }
    const Uwavetable* get_pending_table() const { return pending_table_; }
    int get_table_fade_left() const { return table_fade_left_; }

private:
    using routine = void (ug_oscillator2::*)(int, int);
    enum shape : int { sh_table, sh_ramp, sh_pulse, sh_pulse_streaming };

    void select_table(uint32_t inc);
    void choose_table_set();
    void choose_process_routine();
    void on_start();

    template <int Shape, bool PitchRuns, bool PmRuns> void process_kernel(int offset, int count);
    void process_table_fade(int offset, int count);
    void process_sync(int offset, int count);
    void process_sync_fade(int offset, int count);
    void render_sync_stretch(int offset, int count);
    void process_white_noise(int offset, int count);
    void process_pink_noise(int offset, int count);

    void call(routine r, int offset, int count) { (this->*r)(offset, count); }
    float present(const float* buffer) const { return buffer[block_position()]; }
    bool runs(int plug) const;
    void apply_sync_reset(uint32_t new_phase, int32_t new_pm_offset);

    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    int32_t pm_offset_ = 0;
    uint32_t pulse_offset_ = 0;
    const std::vector<Uwavetable>* table_set_ = nullptr;
    const Uwavetable* current_table_ = nullptr;
    const Uwavetable* pending_table_ = nullptr;
    const float* table_data_ = nullptr;
    uint32_t range_low_ = 0xFFFFFFFFu; // empty until a table is chosen
    uint32_t range_high_ = 0;
    int table_fade_left_ = 0;
    int sync_fade_left_ = 0;
    uint32_t sync_phase_offset_ = 0;
    bool sync_low_ = false;
    float last_sync_sample_ = 0;
    float pink_[6] = {};
    routine kernel_ = nullptr;     // the inner routine of both composites
    routine sync_inner_ = nullptr; // kernel_, or the table crossfade while one runs
    int16_t waveform_ = wf_saw;
    int16_t freq_scale_ = 0;
    bool smooth_peaks_ = true;
    bool sync_xfade_ = true;
    ULookup_Integer* pitch_lookup_ = nullptr;
    ULookup_Integer* noise_state_ = nullptr;
    double sample_rate_ = 44100.0;

    float* pitch_ = nullptr;
    float* pulse_width_ = nullptr;
    float* sync_ = nullptr;
    float* phase_mod_ = nullptr;
    float* pm_depth_ = nullptr;
    float* out_ = nullptr;
};
