#include "modules/signal/ug_filter_sv.h"

#include "engine/connector.h"
#include "modules/signal/compiled_curves.h"
#include "modules/signal/filter_support.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int first_output = ug_filter_sv::pn_low_pass;
constexpr int output_count = 4;

constexpr float max_resonance = 0.9992f;
constexpr float lowest_static_f = 0.00001f;

// Entry i: the coefficient for a pitch of i/512 x 10 V, the cutoff at most
// fs / 2 (before the resonance limit).
void fill_cutoff(ULookup& t, double fs) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i) {
        // curve_formulas::sv_cutoff_hz, as the build computed it.
        const double hz = std::min(compiled_curves::sv_cutoff_hz[i], 0.5 * fs);
        t.SetValue(i, static_cast<float>(filter::two_pi * hz / fs));
    }
}

// Entry i: 0.78 + 0.0009 i + 0.0000025 i^2, the highest stable coefficient
// for a resonance of i/512.
void fill_limit(ULookup& t, double) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i)
        t.SetValue(i, static_cast<float>((i * (i * 0.000025 + 0.009) + 7.8) * 0.1));
}

inline float limited(float f, float limit) {
    return f < limit ? f : limit; // not-a-number takes the limit
}

// The two integrators, in working precision for one run. A step is folded
// into one linear map of (lp, bp):
//   lp' = lp + f bp
//   bp' = f x - f lp + c bp,   c = 1 - f (damping + f)
// so that neither integrator waits on the other within the step; hp is
// worked out beside it and only where it is wanted. No offset against
// denormals: the audio call flushes them, and store() clears a decayed
// state at the end of each run.
struct sv_state {
    double lp, bp;
    // One sample with coefficient c for f and damping; answers hp, the
    // state holds the new lp and bp.
    double step(double x, double f, double damping, double c) {
        const double lp1 = lp + f * bp;
        const double hp = x - damping * bp - lp1;
        bp = (f * x - f * lp) + c * bp;
        lp = lp1;
        return hp;
    }
    double step(double x, double f, double damping) { return step(x, f, damping, fold(f, damping)); }
    static double fold(double f, double damping) { return 1.0 - f * (damping + f); }
};

// Two samples at a time for fixed coefficients: the map squared, so the
// state's chain of dependent operations is walked once per pair.
//   (lp2, bp2) = M (lp, bp) + inputs,   M = A^2,   A = [1 f; -f c]
struct sv_pair_map {
    double f, damping, c;
    double m11, m12, m21, m22; // A^2
    double in_lp, in_bp0;      // what x0 adds to lp2 and to bp2 (x1 adds f)
    sv_pair_map(double f_, double d) : f(f_), damping(d), c(sv_state::fold(f_, d)) {
        m11 = 1.0 - f * f;
        m12 = f + f * c;
        m21 = -m12;
        m22 = c * c - f * f;
        in_lp = f * f;
        in_bp0 = f * c;
    }
    // Two samples; lp1 and lp2 the low-pass outputs, bp1 the band-pass
    // between them (the high-pass needs it).
    void step(sv_state& s, double x0, double x1, double& lp1, double& lp2, double& bp1) const {
        lp1 = s.lp + f * s.bp;
        bp1 = (f * x0 - f * s.lp) + c * s.bp;
        const double lp = (m11 * s.lp + in_lp * x0) + m12 * s.bp;
        const double bp = (m21 * s.lp + (in_bp0 * x0 + f * x1)) + m22 * s.bp;
        lp2 = s.lp = lp;
        s.bp = bp;
    }
};

// The integrators as a routine keeps them at the end of its block.
void store(const sv_state& s, float& lp, float& bp) {
    lp = finite_values::clean_state(static_cast<float>(s.lp));
    bp = finite_values::clean_state(static_cast<float>(s.bp));
}

} // namespace

ug_filter_sv::ug_filter_sv() {
    set_process(&ug_filter_sv::process_full);
}

ug_base* ug_filter_sv::create_instance() {
    return new (std::nothrow) ug_filter_sv;
}

void ug_filter_sv::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .hint("Controls the Filter's 'Cutoff'. 1 Volt per Octave");
    pins.audio_in("Resonance", &resonance_).default_text("5").hint("Emphasises the Cutoff frequency");
    pins.audio_out("Low Pass", &low_pass_).default_text("0");
    pins.audio_out("Hi Pass", &hi_pass_).default_text("0");
    pins.audio_out("Band Pass", &band_pass_).default_text("0");
    pins.audio_out("Band Reject", &band_reject_).default_text("0");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_filter_sv::open() {
    post_function_event<&ug_filter_sv::start>(clock);
    fs_ = static_cast<float>(filter::sample_rate(*this));
    cutoff_table_ =
        filter::fetch_table(*this, "ug_filter_sv Cutoff", filter::whole_sample_rate(*this), &fill_cutoff);
    limit_table_ = filter::fetch_table(*this, "ug_filter_sv Resonance Limit", -1, &fill_limit);
    ug_base::open();
    lp_only_ = hp_only_ = false;
    set_process(&ug_filter_sv::process_full);
    if (!get_plug(pn_band_pass)->IsConnected() && !get_plug(pn_band_reject)->IsConnected()) {
        lp_only_ = !get_plug(pn_hi_pass)->IsConnected();
        hp_only_ = !get_plug(pn_low_pass)->IsConnected();
    }
}

float ug_filter_sv::frequency_for(float v, bool static_pitch) const {
    if (freq_scale_ != filter::scale_volt_per_khz && v >= 0.0f) {
        const float p = v * 512.0f;
        const float* t = cutoff_table_->data;
        if (p >= 512.0f) return t[512];
        const int k = static_cast<int>(p);
        return t[k] + (t[k + 1] - t[k]) * (p - static_cast<float>(k));
    }
    const float hz =
        freq_scale_ == filter::scale_volt_per_khz ? filter::khz_pitch_hz(v) : filter::octave_pitch_hz(v);
    float f = hz * filter::two_pi / fs_;
    if (static_pitch && !(f >= lowest_static_f)) f = lowest_static_f;
    return f;
}

ug_filter_sv::resonance_terms ug_filter_sv::resonance_for(float r) const {
    const float rr = r > 0.0f ? std::min(r, max_resonance) : 0.0f;
    return {2.0f - 2.0f * rr, limit_table_->data[static_cast<int>(512.0f * rr)]};
}

void ug_filter_sv::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    const bool resonance_changed = changed == get_plug(pn_resonance);
    if (resonance_changed) {
        const resonance_terms t = resonance_for(get_plug(pn_resonance)->GetSampleValue());
        damping_ = t.damping;
        f_limit_ = t.limit;
    }
    // A new limit applies to the pitch as it is now, so a raised limit lets
    // a cutoff that was held down come back up.
    if (resonance_changed || changed == get_plug(pn_pitch) || changed == get_plug(pn_freq_scale))
        f_ = limited(frequency_for(get_plug(pn_pitch)->GetSampleValue(), true), f_limit_);
    if (changed == get_plug(pn_signal))
        for (int i = 0; i < output_count; ++i) get_plug(first_output + i)->TransmitState(time, ST_RUN);
    choose_routine();
    if (settled_) {
        settled_ = false;
        settle_check();
    }
}

void ug_filter_sv::choose_routine() {
    const bool pitch_runs = get_plug(pn_pitch)->state == ST_RUN;
    if (get_plug(pn_resonance)->state == ST_RUN)
        set_process(&ug_filter_sv::process_full);
    else if (lp_only_)
        set_process(pitch_runs ? &ug_filter_sv::process_lowpass_pitch_run
                               : &ug_filter_sv::process_lowpass_fixed);
    else if (hp_only_ && !pitch_runs)
        set_process(&ug_filter_sv::process_highpass_fixed);
    else
        set_process(&ug_filter_sv::process_full);
}

ug_filter_sv::routine ug_filter_sv::current_routine() const {
    const process_routine r = get_process();
    if (r == static_cast<process_routine>(&ug_filter_sv::process_full)) return routine::full;
    if (r == static_cast<process_routine>(&ug_filter_sv::process_lowpass_pitch_run))
        return routine::lowpass_pitch_run;
    if (r == static_cast<process_routine>(&ug_filter_sv::process_lowpass_fixed))
        return routine::lowpass_fixed;
    if (r == static_cast<process_routine>(&ug_filter_sv::process_highpass_fixed))
        return routine::highpass_fixed;
    if (r == static_cast<process_routine>(&ug_filter_sv::process_hold)) return routine::hold;
    return routine::other;
}

void ug_filter_sv::start() {
    const UPlug* in = get_plug(pn_signal);
    if (in->state != ST_RUN) lp_ = finite_values::or_zero(in->GetSampleValue());
}

void ug_filter_sv::process_full(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    const float* res = resonance_ + offset;
    float* lp_out = low_pass_ + offset;
    float* hp_out = hi_pass_ + offset;
    float* bp_out = band_pass_ + offset;
    float* br_out = band_reject_ + offset;
    sv_state s{lp_, bp_};
    for (int i = 0; i < count; ++i) {
        const resonance_terms t = resonance_for(res[i]);
        const float f = limited(frequency_for(pitch[i], false), t.limit);
        const double hp = s.step(in[i], f, t.damping);
        lp_out[i] = static_cast<float>(s.lp);
        hp_out[i] = static_cast<float>(hp);
        bp_out[i] = static_cast<float>(s.bp);
        br_out[i] = static_cast<float>(s.lp + hp);
    }
    store(s, lp_, bp_);
}

void ug_filter_sv::process_lowpass_pitch_run(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    float* out = low_pass_ + offset;
    const double damping = damping_;
    const float limit = f_limit_;
    sv_state s{lp_, bp_};
    for (int i = 0; i < count; ++i) {
        s.step(in[i], limited(frequency_for(pitch[i], false), limit), damping);
        out[i] = static_cast<float>(s.lp);
    }
    store(s, lp_, bp_);
}

void ug_filter_sv::process_lowpass_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = low_pass_ + offset;
    const sv_pair_map m(f_, damping_);
    sv_state s{lp_, bp_};
    int i = 0;
    for (; i + 1 < count; i += 2) {
        double lp1, lp2, bp1;
        m.step(s, in[i], in[i + 1], lp1, lp2, bp1);
        out[i] = static_cast<float>(lp1);
        out[i + 1] = static_cast<float>(lp2);
    }
    if (i < count) {
        s.step(in[i], m.f, m.damping, m.c);
        out[i] = static_cast<float>(s.lp);
    }
    store(s, lp_, bp_);
}

void ug_filter_sv::process_highpass_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = hi_pass_ + offset;
    const sv_pair_map m(f_, damping_);
    sv_state s{lp_, bp_};
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const double bp0 = s.bp;
        double lp1, lp2, bp1;
        m.step(s, in[i], in[i + 1], lp1, lp2, bp1);
        out[i] = static_cast<float>(in[i] - m.damping * bp0 - lp1);
        out[i + 1] = static_cast<float>(in[i + 1] - m.damping * bp1 - lp2);
    }
    if (i < count) out[i] = static_cast<float>(s.step(in[i], m.f, m.damping, m.c));
    store(s, lp_, bp_);
}

void ug_filter_sv::process_hold(int offset, int count) {
    std::fill_n(low_pass_ + offset, count, lp_);
    std::fill_n(hi_pass_ + offset, count, 0.0f);
    std::fill_n(band_pass_ + offset, count, 0.0f);
    std::fill_n(band_reject_ + offset, count, 0.0f);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        const uint32_t end = clock + static_cast<uint32_t>(count);
        for (int i = 0; i < output_count; ++i) get_plug(first_output + i)->TransmitState(end, ST_STOP);
        set_process(&ug_base::process_sleep);
    }
}

void ug_filter_sv::settle_check() {
    if (!std::isfinite(lp_)) lp_ = 0;
    if (!std::isfinite(bp_)) bp_ = 0;
    if (settled_) return;
    const UPlug* in = get_plug(pn_signal);
    const uint32_t one_second = filter::one_second(*this);
    if (in->state == ST_RUN) {
        post_function_event<&ug_filter_sv::settle_check>(clock + one_second);
        return;
    }
    // Two steps ahead: a state that stays put has come to rest.
    const float c = in->GetSampleValue();
    const float lp1 = f_ * bp_ + lp_;
    const float bp1 = bp_ + f_ * (c - damping_ * bp_ - lp1);
    const float lp2 = f_ * bp1 + lp1;
    if (lp2 != lp_ && !(std::fabs(lp_ - c) + std::fabs(bp_) < 1e-6f)) {
        post_function_event<&ug_filter_sv::settle_check>(clock + one_second);
        return;
    }
    lp_ = c;
    bp_ = 0;
    settled_ = true;
    reset_sleep_countdown();
    set_process(&ug_filter_sv::process_hold);
}
