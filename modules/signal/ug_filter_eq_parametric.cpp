#include "modules/signal/ug_filter_eq_parametric.h"

#include "engine/connector.h"
#include "modules/signal/filter_support.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The centre stays strictly inside (0, fs / 2): sin w must not vanish, and
// near either end the section's poles would reach the unit circle in float.
constexpr float lowest_centre = 1e-4f;   // of fs
constexpr float highest_centre = 0.495f; // of fs

constexpr ug_filter_eq_parametric::coefficients pass_through{1, 0, 0, 0, 0};

// One sample. The terms are paired so that with b = a (0 dB) and equal
// histories they cancel exactly and the input passes bit for bit.
inline float step(float x, const ug_filter_eq_parametric::coefficients& k, float& x1, float& x2, float& y1,
                  float& y2) {
    const float y = k.c0 * x + (k.c1 * x1 - k.c3 * y1) + (k.c2 * x2 - k.c4 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

} // namespace

ug_filter_eq_parametric::ug_filter_eq_parametric() {
    set_process(&ug_filter_eq_parametric::process_pitch_run);
}

ug_base* ug_filter_eq_parametric::create_instance() {
    return new (std::nothrow) ug_filter_eq_parametric;
}

void ug_filter_eq_parametric::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .hint("Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable");
    pins.audio_in("Resonance", &resonance_).default_text("5").hint("Emphasises the Cutoff frequency");
    pins.audio_out("Output", &output_).default_text("0");
    pins.enum_in("Mode", &mode_).default_text("0").list("4 Pole LP").hint("Not used at present");
    pins.audio_in("Boost/Cut", &boost_)
        .default_text("0")
        .range("10,-10,10,-10")
        .hint("For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_filter_eq_parametric::open() {
    fs_ = static_cast<float>(filter::sample_rate(*this));
    ug_base::open();
    set_process(&ug_filter_eq_parametric::process_pitch_run);
    x1_ = x2_ = y1_ = y2_ = 0;
    hold_ = 0;
    settle_check();
}

ug_filter_eq_parametric::coefficients
ug_filter_eq_parametric::coefficients_for(float v, float q, float g, float fs, int16_t freq_scale) {
    float fc =
        freq_scale == filter::scale_volt_per_khz ? filter::khz_pitch_hz(v) : filter::octave_pitch_hz(v);
    // Written so that not-a-number takes the lower bound.
    fc = fc > lowest_centre * fs ? std::min(fc, highest_centre * fs) : lowest_centre * fs;
    const double bw = static_cast<double>(q) * 10.0;
    // A band of no width (or less) changes nothing.
    if (!(bw > 0.0)) return pass_through;
    const double a = std::pow(10.0, static_cast<double>(g) * 100.0 * 0.025);
    const double w = static_cast<double>(filter::two_pi * fc / fs);
    const double sw = std::sin(w);
    const double alpha = sw * std::sinh(0.34657359 * bw * w / sw);
    const double b0 = 1.0 + alpha * a;
    const double b1 = -2.0 * std::cos(w);
    const double b2 = 1.0 - alpha * a;
    const double a0 = 1.0 + alpha / a;
    const double a1 = b1;
    const double a2 = 1.0 - alpha / a;
    const coefficients k{static_cast<float>(b0 / a0), static_cast<float>(b1 / a0),
                         static_cast<float>(b2 / a0), static_cast<float>(a1 / a0),
                         static_cast<float>(a2 / a0)};
    // A gain or bandwidth too large to compute leaves the signal alone.
    for (float c : {k.c0, k.c1, k.c2, k.c3, k.c4})
        if (!std::isfinite(c)) return pass_through;
    return k;
}

void ug_filter_eq_parametric::set_coefficients(const coefficients& c) {
    c0_ = c.c0;
    c1_ = c.c1;
    c2_ = c.c2;
    c3_ = c.c3;
    c4_ = c.c4;
}

void ug_filter_eq_parametric::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_boost) || changed == get_plug(pn_resonance) || changed == get_plug(pn_pitch) ||
        changed == get_plug(pn_freq_scale))
        set_coefficients(coefficients_for(get_plug(pn_pitch)->GetSampleValue(),
                                          get_plug(pn_resonance)->GetSampleValue(),
                                          get_plug(pn_boost)->GetSampleValue(), fs_, freq_scale_));
    if (changed == get_plug(pn_signal)) {
        get_plug(pn_output)->TransmitState(time, ST_RUN);
        if (settled_) {
            settled_ = false;
            post_function_event<&ug_filter_eq_parametric::settle_check>(time + filter::one_second(*this));
        }
    }
    // While settled the output is the held input whatever the coefficients
    // (the section passes a constant unchanged), so it keeps holding.
    if (settled_) return;
    if (get_plug(pn_pitch)->state == ST_RUN)
        set_process(&ug_filter_eq_parametric::process_pitch_run);
    else
        set_process(&ug_filter_eq_parametric::process_fixed);
}

void ug_filter_eq_parametric::process_pitch_run(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    const float* res = resonance_ + offset;
    const float* boost = boost_ + offset;
    float* out = output_ + offset;
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int i = 0; i < count; ++i) {
        const coefficients k = coefficients_for(pitch[i], res[i], boost[i], fs_, freq_scale_);
        out[i] = step(in[i], k, x1, x2, y1, y2);
    }
    x1_ = finite_values::clean_state(x1);
    x2_ = finite_values::clean_state(x2);
    y1_ = finite_values::clean_state(y1);
    y2_ = finite_values::clean_state(y2);
}

void ug_filter_eq_parametric::process_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = output_ + offset;
    const coefficients k = present();
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (int i = 0; i < count; ++i) out[i] = step(in[i], k, x1, x2, y1, y2);
    x1_ = finite_values::clean_state(x1);
    x2_ = finite_values::clean_state(x2);
    y1_ = finite_values::clean_state(y1);
    y2_ = finite_values::clean_state(y2);
}

void ug_filter_eq_parametric::process_hold(int offset, int count) {
    std::fill_n(output_ + offset, count, hold_);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        get_plug(pn_output)->TransmitState(clock, ST_STOP);
        set_process(&ug_base::process_sleep);
    }
}

void ug_filter_eq_parametric::settle_check() {
    float* history[] = {&x1_, &x2_, &y1_, &y2_};
    bool finite = true;
    for (const float* h : history) finite = finite && std::isfinite(*h);
    if (!finite)
        for (float* h : history) *h = 0;
    if (settled_) return;
    const UPlug* in = get_plug(pn_signal);
    const uint32_t one_second = filter::one_second(*this);
    if (in->state == ST_RUN) {
        post_function_event<&ug_filter_eq_parametric::settle_check>(clock + one_second);
        return;
    }
    // At rest: the input has stood at c for two samples and the output has
    // stopped moving close to it. (Float coefficients leave the gain at
    // 0 Hz a little off 1, so the output rests near c, not on it; the held
    // value is c itself.)
    const float c = in->GetSampleValue();
    const bool resting = x1_ == c && x2_ == c && std::fabs(y1_ - y2_) < 1e-6f && std::fabs(y1_ - c) < 1e-4f;
    if (!resting) {
        post_function_event<&ug_filter_eq_parametric::settle_check>(clock + one_second);
        return;
    }
    hold_ = c;
    settled_ = true;
    reset_sleep_countdown();
    set_process(&ug_filter_eq_parametric::process_hold);
}
