/*
 * Filters a signal with one pole whose state y_ moves towards the input by a share set by the
 * coefficient; the low-pass outputs y_, the high-pass the input minus y_. A streaming pitch gives
 * a new coefficient for each sample, otherwise a_ is kept from the last plug change. Alongside,
 * settle_check looks once a second whether a static input has been absorbed, and then switches to
 * process_hold, which leads to sleep. The next plug state change picks a filter routine again and
 * restarts the checks.
 */
#include "modules/signal/ug_filter_1pole.h"

#include "engine/connector.h"
#include "modules/signal/filter_support.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Entry i: the coefficient for a pitch of i/512 x 10 V, the cutoff kept at
// or below 0.495 fs.
void fill_coefficients(ULookup& t, double fs) {
    t.SetSize(filter::table_size);
    for (int i = 0; i < filter::table_size; ++i) {
        // One entry is 10/512 of an octave. Entry 256 gives 440 Hz, which at 44100 Hz is a
        // coefficient of about 0.939.
        const double hz = std::min(440.0 * std::pow(2.0, i * 0.01953125 - 5.0), 0.495 * fs);
        t.SetValue(i, static_cast<float>(std::exp(-filter::two_pi * hz / fs)));
    }
}

} // namespace

ug_filter_1pole::ug_filter_1pole(bool lowpass) : is_lowpass_(lowpass) {}

ug_base* ug_filter_1pole::create_instance() {
    return new (std::nothrow) ug_filter_1pole;
}

ug_base* ug_filter_1pole_hp::create_instance() {
    return new (std::nothrow) ug_filter_1pole_hp;
}

void ug_filter_1pole::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .hint("Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable");
    pins.audio_out("Output", &output_).default_text("0");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .flags(IO_AUDIO_INPUT)
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_filter_1pole::open() {
    post_function_event<&ug_filter_1pole::start>(clock);
    fs_ = static_cast<float>(filter::sample_rate(*this));
    // The entries depend on the sample rate, so the table is fetched by rate as well as by name.
    table_ = filter::fetch_table(*this, "1 pole l", filter::whole_sample_rate(*this), &fill_coefficients);
    ug_base::open();
    y_ = 0;
    // a_ has not been worked out yet, so the routine that reads the pitch itself runs until a plug
    // change chooses again.
    if (is_lowpass_)
        set_process(&ug_filter_1pole::process_pitch_run<true>);
    else
        set_process(&ug_filter_1pole::process_pitch_run<false>);
}

float ug_filter_1pole::coefficient_for(float v) const {
    // The table serves 0 to 10 V on the octave scale, and higher pitches take the value at 10 V.
    // Negative pitches, not-a-number and the 1 V per kHz scale are computed below.
    if (freq_scale_ != filter::scale_volt_per_khz && v >= 0.0f)
        return table_->GetValueInterpolated(std::min(v, 1.0f));
    float hz =
        freq_scale_ == filter::scale_volt_per_khz ? filter::khz_pitch_hz(v) : filter::octave_pitch_hz(v);
    const float highest = 0.495f * fs_;
    hz = hz < highest ? hz : highest; // not-a-number takes the highest cutoff
    return std::exp(-filter::two_pi * hz / fs_);
}

void ug_filter_1pole::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    if (changed == get_plug(pn_pitch) || changed == get_plug(pn_freq_scale))
        a_ = coefficient_for(get_plug(pn_pitch)->GetSampleValue());
    if (changed == get_plug(pn_signal)) get_plug(pn_output)->TransmitState(time, ST_RUN);
    // This must come before settle_check, which may install process_hold; choosing afterwards
    // would overwrite it.
    choose_routine();
    // A check is started only from the settled state. Otherwise one is already posted, and a
    // second chain of events would run beside it.
    if (settled_) {
        settled_ = false;
        settle_check();
    }
}

void ug_filter_1pole::choose_routine() {
    const bool pitch_runs = get_plug(pn_pitch)->state == ST_RUN;
    if (is_lowpass_) {
        if (pitch_runs)
            set_process(&ug_filter_1pole::process_pitch_run<true>);
        else
            set_process(&ug_filter_1pole::process_fixed<true>);
    } else {
        if (pitch_runs)
            set_process(&ug_filter_1pole::process_pitch_run<false>);
        else
            set_process(&ug_filter_1pole::process_fixed<false>);
    }
}

void ug_filter_1pole::start() {
    const UPlug* in = get_plug(pn_signal);
    // A static input is taken as already absorbed, so the low-pass starts at its value instead of
    // climbing to it from 0.
    if (in->state != ST_RUN) y_ = finite_values::or_zero(in->GetSampleValue());
}

template <bool Lowpass> void ug_filter_1pole::process_pitch_run(int offset, int count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    float* out = output_ + offset;
    float y = y_;
    for (int i = 0; i < count; ++i) {
        const float x = in[i];
        // With a coefficient of 0.9, a state of 0 and an input of 1, y becomes 0.1 and then 0.19;
        // the high-pass outputs 0.9 and then 0.81.
        y = filter::flush(x + coefficient_for(pitch[i]) * (y - x));
        out[i] = Lowpass ? y : x - y;
    }
    y_ = finite_values::clean_state(y);
}

template <bool Lowpass> void ug_filter_1pole::process_fixed(int offset, int count) {
    const float* in = signal_ + offset;
    float* out = output_ + offset;
    const float a = a_;
    float y = y_;
    for (int i = 0; i < count; ++i) {
        const float x = in[i];
        y = filter::flush(x + a * (y - x));
        out[i] = Lowpass ? y : x - y;
    }
    y_ = finite_values::clean_state(y);
}

void ug_filter_1pole::process_hold(int offset, int count) {
    // At rest y_ equals the input, so the high-pass difference is 0.
    const float v = is_lowpass_ ? y_ : 0.0f;
    std::fill_n(output_ + offset, count, v);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        // The stop is timed to the first sample after the stretch just filled.
        get_plug(pn_output)->TransmitState(clock + static_cast<uint32_t>(count), ST_STOP);
        set_process(&ug_base::process_sleep);
    }
}

void ug_filter_1pole::settle_check() {
    if (!std::isfinite(y_)) y_ = 0;
    if (settled_) return;
    const UPlug* in = get_plug(pn_signal);
    const uint32_t one_second = filter::one_second(*this);
    if (in->state == ST_RUN) {
        post_function_event<&ug_filter_1pole::settle_check>(clock + one_second);
        return;
    }
    const float c = in->GetSampleValue();
    const float next = filter::flush(c + a_ * (y_ - c));
    // Rounding can stall the recursion a little short of c, so an unchanged state counts as
    // settled too. Otherwise the distance must be below 1e-6: 0.4999995 is close enough to 0.5.
    if (next != y_ && !(std::fabs(c - y_) < 1e-6f)) {
        post_function_event<&ug_filter_1pole::settle_check>(clock + one_second);
        return;
    }
    // The remaining difference is dropped, so the held output is exact and filtering later resumes
    // from c.
    y_ = c;
    settled_ = true;
    reset_sleep_countdown();
    set_process(&ug_filter_1pole::process_hold);
}
