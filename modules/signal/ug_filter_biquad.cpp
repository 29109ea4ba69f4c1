/*
 * Runs audio through four one-pole sections in series, subtracting a scaled copy of the last
 * output from the input to make resonance. Pin changes recompute the stored coefficients and pick
 * a routine: one reads pitch and resonance for every sample, the other uses the stored values.
 * Both routines work on local copies of the eight state fields and write them back through one
 * cleaning step. A self-reposting check watches for a static input and constant output, then puts
 * the module to sleep until the next pin change. The tables must be fetched in open before
 * coefficients are asked for.
 */
#include "modules/signal/ug_filter_biquad.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/filter_support.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float settle_floor = 1.5e-6f;
// The pin's default (5 V), taken for a resonance that is not finite.
constexpr float default_resonance = 0.5f;

// The section coefficient k for f = 2 fc / fs.
inline float ladder_k(float f) {
    // Rises from -1 at f = 0, where p is 0 and a section takes in nothing, to 1 at f = 1, half the
    // sample rate.
    return 3.6f * f - 1.6f * f * f - 1.0f;
}
inline float ladder_scale(float p) {
    // About 4 at p = 0 and 1 at p = 1, so the same resonance setting feeds back more at low
    // cutoffs.
    return std::exp((1.0f - p) * 1.386249f);
}

// Entry i: for the cutoff of a pitch of i/512 x 10 V, at most fs / 2.
double table_f(int i, double fs) {
    // The step is 10/512 octave: entry 256 (5 V) gives 440 Hz, and at 44100 Hz f is about 0.01995.
    const double fc = std::min(440.0 * std::pow(2.0, i * 0.01953125 - 5.0), 0.5 * fs);
    return 2.0 * fc / fs;
}

void fill_scale(ULookup& t, double fs) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i) {
        const float k = ladder_k(static_cast<float>(table_f(i, fs)));
        // (k + 1) / 2 is p, the same relation coefficients_for uses; the two tables must agree on
        // it.
        t.SetValue(i, ladder_scale((k + 1.0f) * 0.5f));
    }
}

void fill_kp(ULookup& t, double fs) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i) t.SetValue(i, ladder_k(static_cast<float>(table_f(i, fs))));
}

// The cubic soft limit of the last section: y - y^3 / 6, and 0 past the
// point where that turns back (|y| above about 2.449).
inline float soft_limit(float y) {
    // Peaks at about 0.943 for y = 1.414, so a finite output stays below 1 however strong the
    // resonance.
    const float c = y - y * y * y * 0.16666667f;
    return c * y < 0.0f ? 0.0f : c;
}

} // namespace

ug_filter_biquad::ug_filter_biquad() {
    // This routine takes its coefficients from the pins, not from the stored ones, which are still
    // zero here.
    set_process(&ug_filter_biquad::process_pitch_run);
}

ug_base* ug_filter_biquad::create_instance() {
    return new (std::nothrow) ug_filter_biquad;
}

void ug_filter_biquad::list_interface(InterfaceObjectArray& list) {
    // Keep this order in step with enum pin, whose values get_plug is called with.
    pin_list pins(list);
    pins.audio_in("Signal", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .hint("Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable");
    pins.audio_in("Resonance", &resonance_).default_text("5").hint("Emphasises the Cutoff frequency");
    pins.audio_out("Output", &output_).default_text("0");
    pins.enum_in("Mode", &unused_mode_)
        .default_text("0")
        .list("4 Pole LP")
        .flags(IO_HIDE_PIN)
        .hint("Not used at present");
    pins.audio_in("Boost/Cut", &unused_boost_)
        .default_text("0")
        .range("10,-10,10,-10")
        .flags(IO_AUDIO_INPUT | IO_HIDE_PIN)
        .hint("For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_filter_biquad::open() {
    fs_ = static_cast<float>(filter::sample_rate(*this));
    // The tables depend on the sample rate, so the rate is part of their key.
    const int32_t key = filter::whole_sample_rate(*this);
    scale_table_ = filter::fetch_table(*this, "Moog LP Scale", key, &fill_scale);
    kp_table_ = filter::fetch_table(*this, "Moog LP kp", key, &fill_kp);
    ug_base::open();
    y1_ = y2_ = y3_ = y4_ = 0;
    x_prev_ = y1_prev_ = y2_prev_ = y3_prev_ = 0;
    set_process(&ug_filter_biquad::process_pitch_run);
}

ug_filter_biquad::coefficients ug_filter_biquad::coefficients_for(float v) const {
    // A negative or not-a-number pitch fails this test and is computed directly, since the tables
    // start at 0 V.
    if (freq_scale_ != filter::scale_volt_per_khz && v >= 0.0f) {
        const float x = std::min(v, 1.0f);
        const float k = kp_table_->GetValueInterpolated(x);
        // With p = (k + 1) / 2 each section passes a constant at unit gain, since y (1 + k) = 2 p
        // x.
        return {(k + 1.0f) * 0.5f, k, scale_table_->GetValueInterpolated(x)};
    }
    float fc =
        freq_scale_ == filter::scale_volt_per_khz ? filter::khz_pitch_hz(v) : filter::octave_pitch_hz(v);
    const float highest = 0.495f * fs_;
    fc = fc < highest ? fc : highest; // not-a-number takes the highest cutoff
    const float k = ladder_k(2.0f * fc / fs_);
    const float p = (k + 1.0f) * 0.5f;
    return {p, k, ladder_scale(p)};
}

void ug_filter_biquad::set_coefficients(float v, float q) {
    const coefficients c = coefficients_for(v);
    p_ = c.p;
    k_ = c.k;
    scale_ = c.scale;
    // Pitch 5 V and resonance 5 V at 44100 Hz: p is about 0.0356, scale 3.81 and r 1.90, so a
    // small constant input rests near 0.34 of its level.
    r_ = finite_values::or_value(q, default_resonance) * c.scale;
}

void ug_filter_biquad::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_pitch) || changed == get_plug(pn_resonance) ||
        changed == get_plug(pn_freq_scale))
        set_coefficients(get_plug(pn_pitch)->GetSampleValue(), get_plug(pn_resonance)->GetSampleValue());
    // Leaving the settled state announces the output too: a new resonance
    // moves the resting level (1 / (1 + r) of a constant input).
    if (changed == get_plug(pn_signal) || settled_) get_plug(pn_output)->TransmitState(time, ST_RUN);
    // Also replaces the sleep routine after a settled spell, so it must run on every change.
    choose_routine();
    // Only a change that ends the settled state posts a check; otherwise every change would start
    // another chain of them.
    if (settled_) {
        settled_ = false;
        post_function_event<&ug_filter_biquad::settle_check>(time + 50);
    }
}

void ug_filter_biquad::choose_routine() {
    // Moving pitch or resonance needs coefficients per sample. With a static input the sections
    // may decay towards zero, so that variant flushes each of them.
    if (get_plug(pn_pitch)->state == ST_RUN || get_plug(pn_resonance)->state == ST_RUN)
        set_process(&ug_filter_biquad::process_pitch_run);
    else if (get_plug(pn_signal)->state == ST_RUN)
        set_process(&ug_filter_biquad::process_fixed<false>);
    else
        set_process(&ug_filter_biquad::process_fixed<true>);
}

template <bool FlushSections> void ug_filter_biquad::process_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = output_ + offset;
    const float p = p_, k = k_, r = r_;
    float y1 = y1_, y2 = y2_, y3 = y3_, y4 = y4_;
    float x_prev = x_prev_, y1_prev = y1_prev_, y2_prev = y2_prev_, y3_prev = y3_prev_;
    auto section = [](float v) { return FlushSections ? filter::flush(v) : v; };
    for (int i = 0; i < count; ++i) {
        // The feedback uses the previous sample's y4, as this sample's is not known yet.
        const float x = in[i] - r * y4;
        y1 = section(p * (x + x_prev) - k * y1);
        y2 = section(p * (y1 + y1_prev) - k * y2);
        y3 = section(p * (y2 + y2_prev) - k * y3);
        y4 = soft_limit(p * (y3 + y3_prev) - k * y4);
        // Each section averages its input's new and old values, so the prev values may only be
        // updated after all four have run.
        x_prev = x;
        y1_prev = y1;
        y2_prev = y2;
        y3_prev = y3;
        y4 = filter::flush(y4);
        out[i] = y4;
    }
    store_states({y1, y2, y3, y4, x_prev, y1_prev, y2_prev, y3_prev});
}

void ug_filter_biquad::process_pitch_run(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    const float* res = resonance_ + offset;
    float* out = output_ + offset;
    float y1 = y1_, y2 = y2_, y3 = y3_, y4 = y4_;
    float x_prev = x_prev_, y1_prev = y1_prev_, y2_prev = y2_prev_, y3_prev = y3_prev_;
    for (int i = 0; i < count; ++i) {
        // p_, k_ and r_ are left alone, so present() and feedback() keep the values of the last
        // pin change.
        const coefficients c = coefficients_for(pitch[i]);
        const float x = in[i] - finite_values::or_value(res[i], default_resonance) * c.scale * y4;
        y1 = c.p * (x + x_prev) - c.k * y1;
        y2 = c.p * (y1 + y1_prev) - c.k * y2;
        y3 = c.p * (y2 + y2_prev) - c.k * y3;
        y4 = soft_limit(c.p * (y3 + y3_prev) - c.k * y4);
        x_prev = x;
        y1_prev = y1;
        y2_prev = y2;
        y3_prev = y3;
        y4 = filter::flush(y4);
        out[i] = y4;
    }
    store_states({y1, y2, y3, y4, x_prev, y1_prev, y2_prev, y3_prev});
}

void ug_filter_biquad::store_states(const float (&s)[8]) {
    // This order must match the lists both routines pass in.
    float* states[] = {&y1_, &y2_, &y3_, &y4_, &x_prev_, &y1_prev_, &y2_prev_, &y3_prev_};
    for (int i = 0; i < 8; ++i) *states[i] = finite_values::clean_state(s[i]);
}

void ug_filter_biquad::settle_check() {
    float* states[] = {&y1_, &y2_, &y3_, &y4_, &x_prev_, &y1_prev_, &y2_prev_, &y3_prev_};
    // One non-finite state has usually spread through the feedback, so all eight are cleared
    // together, even when already settled.
    bool finite = true;
    for (const float* s : states) finite = finite && std::isfinite(*s);
    if (!finite)
        for (float* s : states) *s = 0;
    if (settled_) return;
    const UPlug* in = get_plug(pn_signal);
    if (in->state == ST_RUN) {
        // A running input cannot settle, so a slow poll is enough.
        post_function_event<&ug_filter_biquad::settle_check>(clock + filter::one_second(*this));
        return;
    }
    const int sub_block = get_engine()->sub_block_size();
    const uint32_t next = clock + 4u * static_cast<uint32_t>(sub_block);
    // x_prev_ is the input less the feedback, so a constant non-zero input normally keeps it above
    // the floor and its states are left intact.
    if (std::fabs(x_prev_) < settle_floor) {
        x_prev_ = 0;
        if (std::fabs(y4_) < settle_floor && y4_ != 0.0f && in->GetSampleValue() == 0.0f) {
            y4_ = 0;
            // Clearing y4_ changes the output, so new blocks must be written before the buffer is
            // judged. The test for non-zero keeps this from repeating once y4_ is 0.
            post_function_event<&ug_filter_biquad::settle_check>(next);
            return;
        }
        for (float* s : {&y1_, &y2_, &y3_})
            if (std::fabs(*s) < settle_floor) *s = 0;
    }
    // Compares the samples themselves, so a steady non-zero level counts as settled too.
    if (!filter::buffer_is_constant(output_, sub_block)) {
        post_function_event<&ug_filter_biquad::settle_check>(next);
        return;
    }
    // The buffer already holds the constant, so no hold pass is needed before sleeping.
    settled_ = true;
    get_plug(pn_output)->TransmitState(clock, ST_STOP);
    set_process(&ug_base::process_sleep);
}
