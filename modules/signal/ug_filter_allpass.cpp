#include "modules/signal/ug_filter_allpass.h"

#include "engine/connector.h"
#include "modules/signal/filter_support.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

void fill_a(ULookup& t, double) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i)
        t.SetValue(i, static_cast<float>(std::exp(-filter::two_pi * i / 512.0)));
}

void fill_b(ULookup& t, double) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i)
        t.SetValue(i, static_cast<float>(2.0 * std::cos(filter::two_pi * i / 512.0)));
}

// One sample. At a cutoff of 0 Hz (c2 reaches 1) poles and zeros meet on
// the unit circle and the section is the identity; running the recursion
// there would let its state grow without bound, so the input passes and
// the state rests at 0.
inline float step(float x, float c1, float c2, float& s1, float& s2) {
    if (c2 >= 1.0f) {
        s1 = s2 = 0.0f;
        return x;
    }
    const float w = x + c1 * s1 - c2 * s2;
    const float out = s2 + c2 * w - c1 * s1;
    s2 = s1;
    s1 = filter::flush(w);
    return out;
}

} // namespace

ug_filter_allpass::ug_filter_allpass() {
    set_process(&ug_filter_allpass::process_pitch_run);
}

ug_base* ug_filter_allpass::create_instance() {
    return new (std::nothrow) ug_filter_allpass;
}

void ug_filter_allpass::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .hint("Controls the Filter's 'Cutoff'. 1 Volt per Octave");
    pins.audio_in("Resonance", &resonance_)
        .default_text("5")
        .hint("Controls the rollover frequency band width");
    pins.audio_out("Output", &output_).default_text("0");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_filter_allpass::open() {
    fs_ = static_cast<float>(filter::sample_rate(*this));
    table_a_ = filter::fetch_table(*this, "ug_filter_allpass A", -1, &fill_a);
    table_b_ = filter::fetch_table(*this, "ug_filter_allpass B", -1, &fill_b);
    ug_base::open();
    set_process(&ug_filter_allpass::process_pitch_run);
    s1_ = s2_ = 0;
}

ug_filter_allpass::coefficients ug_filter_allpass::coefficients_for(float v, float q) const {
    float d = q * 1.5f + 0.5f;
    if (!(d > 0.5f)) d = 0.5f;
    if (d > 4.0f) d = 4.0f;
    const float hz =
        freq_scale_ == filter::scale_volt_per_khz ? filter::khz_pitch_hz(v) : filter::octave_pitch_hz(v);
    const float g = std::min(hz / fs_, 0.5f);
    if (v < 0.0f)
        return {2.0f * std::exp(-filter::pi * d * g) * std::cos(filter::two_pi * g),
                std::exp(-filter::two_pi * d * g)};
    // The same formula through the tables, with d x g kept at or below 1.
    const float m = std::min(d * g, 1.0f);
    return {table_a_->GetValueInterpolated(m * 0.5f) * table_b_->GetValueInterpolated(g),
            table_a_->GetValueInterpolated(m)};
}

void ug_filter_allpass::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_pitch) || changed == get_plug(pn_resonance) ||
        changed == get_plug(pn_freq_scale)) {
        const coefficients k =
            coefficients_for(get_plug(pn_pitch)->GetSampleValue(), get_plug(pn_resonance)->GetSampleValue());
        c1_ = k.c1;
        c2_ = k.c2;
    }
    if (changed == get_plug(pn_signal)) get_plug(pn_output)->TransmitState(time, ST_RUN);
    if (get_plug(pn_pitch)->state == ST_RUN)
        set_process(&ug_filter_allpass::process_pitch_run);
    else
        set_process(&ug_filter_allpass::process_fixed);
    if (settled_) {
        settled_ = false;
        settle_check();
    }
}

void ug_filter_allpass::process_pitch_run(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    const float* res = resonance_ + offset;
    float* out = output_ + offset;
    float s1 = s1_, s2 = s2_;
    for (int i = 0; i < count; ++i) {
        const coefficients k = coefficients_for(pitch[i], res[i]);
        out[i] = step(in[i], k.c1, k.c2, s1, s2);
    }
    s1_ = finite_values::clean_state(s1);
    s2_ = finite_values::clean_state(s2);
}

void ug_filter_allpass::process_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = output_ + offset;
    const float c1 = c1_, c2 = c2_;
    float s1 = s1_, s2 = s2_;
    for (int i = 0; i < count; ++i) out[i] = step(in[i], c1, c2, s1, s2);
    s1_ = finite_values::clean_state(s1);
    s2_ = finite_values::clean_state(s2);
}

void ug_filter_allpass::process_hold(int offset, int count) {
    std::fill_n(output_ + offset, count, hold_);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        get_plug(pn_output)->TransmitState(clock + static_cast<uint32_t>(count), ST_STOP);
        set_process(&ug_base::process_sleep);
    }
}

void ug_filter_allpass::settle_check() {
    if (!std::isfinite(s1_)) s1_ = 0;
    if (!std::isfinite(s2_)) s2_ = 0;
    if (settled_) return;
    const UPlug* in = get_plug(pn_signal);
    const uint32_t one_second = filter::one_second(*this);
    if (in->state == ST_RUN) {
        post_function_event<&ug_filter_allpass::settle_check>(clock + one_second);
        return;
    }
    // At rest one more step leaves s1 where it is. Equal s1 and s2 alone
    // would also hold at the rest of an earlier input, so the step is
    // checked too; the tolerance grows with the state, which rests well
    // above the input's level at low cutoffs.
    const float c = in->GetSampleValue();
    const float next = filter::flush(c + c1_ * s1_ - c2_ * s2_);
    const float tolerance = 1.5e-6f * std::max(1.0f, std::fabs(s1_));
    const bool resting = std::fabs(s1_ - s2_) < tolerance && std::fabs(next - s1_) < tolerance;
    if (next != s1_ && !resting) {
        post_function_event<&ug_filter_allpass::settle_check>(clock + one_second);
        return;
    }
    // The recursion's own resting state for c (its DC level is c / (1 - c1
    // + c2), not c), so that waking up again starts without a jump.
    const float rest = c2_ < 1.0f ? c / (1.0f - c1_ + c2_) : 0.0f;
    s1_ = s2_ = std::isfinite(rest) ? rest : 0.0f;
    hold_ = c;
    settled_ = true;
    reset_sleep_countdown();
    set_process(&ug_filter_allpass::process_hold);
}
