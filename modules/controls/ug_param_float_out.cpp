/*
 * Runs two activities side by side: a per-sample routine that folds the input into envelope_, and
 * a timer event that posts its own successor and publishes the level when it has moved far enough.
 * open starts both; choose_routine picks the sample routine for the response, and chosen_ keeps it
 * so it can be put back after a sleep. Once the input is no longer running and the level holds
 * still, timer stops both, and a new state at the signal input starts them again.
 */
#include "modules/controls/ug_param_float_out.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/level_follower.h"
#include "engine/pin_list.h"

#include <cmath>
#include <new>

using namespace level_follower;

ug_param_float_out::ug_param_float_out() {
    flags |= UGF_NO_VOICE_MONITOR | UGF_VOICE_BARRIER;
    set_process(&ug_base::process_sleep);
}

ug_base* ug_param_float_out::create_instance() {
    return new (std::nothrow) ug_param_float_out;
}

void ug_param_float_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &in_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Input signal");
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
    // The order of this list has to match response_kind, because the pin's number is cast to it:
    // VU is 0, so the default 4 is DC (Fast).
    pins.enum_param("Response", &response_)
        .default_text("4")
        .list("VU,PPM,Peak,HeadRoom, DC (Fast), DC Average");
    pins.enum_param("Update Rate", &update_rate_)
        .default_text("10")
        .list("1 Hz=1,5 Hz=5,10 Hz=10,20 Hz=20,40 Hz=40");
}

int32_t ug_param_float_out::update_period(double sample_rate, int rate) {
    if (rate <= 0) rate = 10;
    const double samples = sample_rate / (rate + 0.03);
    // Negated so that a NaN also ends up as 1. At 44100 Hz and rate 10, 44100 / 10.03 gives 4396
    // samples; the cap below keeps the cast within int32_t.
    if (!(samples >= 1.0)) return 1;
    return samples < 0x40000000 ? static_cast<int32_t>(samples) : 0x40000000;
}

ug_param_float_out::response_kind ug_param_float_out::response() const {
    return response_ >= vu && response_ <= dc_average ? static_cast<response_kind>(response_) : dc_fast;
}

void ug_param_float_out::choose_routine() {
    const double sr = get_engine()->GetSampleRate();
    switch (response()) {
    case vu:
        attack_ = release_ = time_constant(0.1, sr);
        chosen_ = &ug_param_float_out::measure_rms;
        break;
    case ppm:
        attack_ = time_constant(0.017, sr);
        release_ = time_constant(0.65, sr);
        chosen_ = &ug_param_float_out::measure_rms;
        break;
    case peak:
    // Both follow the peak; timer turns it into headroom as 1 - envelope_.
    case headroom:
        attack_ = 0;
        release_ = time_constant(0.03, sr);
        chosen_ = &ug_param_float_out::measure_peak;
        break;
    case dc_fast:
        attack_ = 0;
        release_ = time_constant(0.03, sr);
        // Nothing to do per sample: timer reads this response's value straight from the pin.
        chosen_ = static_cast<sample_routine>(&ug_base::process_nothing);
        break;
    case dc_average:
        attack_ = time_constant(0.017, sr);
        release_ = time_constant(0.65, sr);
        chosen_ = &ug_param_float_out::measure_average;
        break;
    }
    set_process(chosen_);
}

void ug_param_float_out::open() {
    ug_base::open();
    const double sr = get_engine()->GetSampleRate();
    choose_routine();
    // From the rate the pin holds now, before the timer is first re-posted.
    period_ = update_period(sr, update_rate_);
    // Makes a first level of 0 count as a change of 1000, so that silence is published too.
    published_.store(-1000.0f, std::memory_order_relaxed);
    timer_armed_ = true;
    post_function_event<&ug_param_float_out::timer>(clock);
    mean_square_coef_ = static_cast<float>(std::exp(-2.0 * 3.1415927 * 100.0 / sr));
}

void ug_param_float_out::on_plug_state_change(uint32_t, connector* c, state_type s) {
    reactivate();
    const int plug = c && c->destination ? c->destination->GetIndex() : -1;
    if (plug == pn_response) {
        choose_routine();
    } else if (plug == pn_update_rate) {
        // A timer already posted keeps its time; the new period counts from the next post.
        period_ = update_period(get_engine()->GetSampleRate(), update_rate_);
    } else if (plug == pn_signal_in && s > ST_STOP) {
        set_process(chosen_);
        // Each timer posts the next one, so posting while one is pending would leave two chains
        // running.
        if (!timer_armed_) {
            timer_armed_ = true;
            post_function_event<&ug_param_float_out::timer>(clock + static_cast<uint32_t>(period_));
        }
        // Otherwise the pending timer could find the mark of an earlier stop and put the module to
        // sleep under a running input.
        idle_ = false;
    }
}

void ug_param_float_out::timer() {
    const response_kind r = response();
    const UPlug* in = plug_count() > pn_signal_in ? get_plug(pn_signal_in) : nullptr;
    float value = envelope_;
    if (r == headroom) value = 1.0f - envelope_;
    if (r == dc_fast) value = in ? in->GetSampleValue() : 0.0f;
    const float diff = std::fabs(published_.load(std::memory_order_relaxed) - value);
    // A NaN level fails both tests, so it is not published and the last level stays.
    if (diff >= smallest_change && diff > 0) {
        published_.store(value, std::memory_order_relaxed);
        idle_ = false;
        request_refresh();
    }
    if (idle_) {
        timer_armed_ = false;
        set_process(&ug_base::process_sleep);
    } else {
        set_process(chosen_);
        post_function_event<&ug_param_float_out::timer>(clock + static_cast<uint32_t>(period_));
    }
    // Marked last, so sleep comes at the next timer at the earliest, and only if the level has not
    // moved by then. A level still falling clears the mark above and is published first.
    if (!in || in->state != ST_RUN) idle_ = true;
}

void ug_param_float_out::measure_peak(int offset, int count) {
    float envelope = envelope_;
    for (int i = offset; i < offset + count; ++i) envelope = follow_peak(envelope, std::fabs(in_[i]), attack_, release_);
    envelope_ = envelope;
}

void ug_param_float_out::measure_average(int offset, int count) {
    float envelope = envelope_;
    for (int i = offset; i < offset + count; ++i) {
        const float x = in_[i];
        // release_ is the share of the distance kept per sample, upwards and downwards alike: with
        // 0.9, an envelope of 1 and an input of 0 give 0.9. The input's sign survives here, so a
        // negative DC level reads negative.
        envelope = flushed(x + (envelope - x) * release_);
    }
    envelope_ = envelope;
}

void ug_param_float_out::measure_rms(int offset, int count) {
    float envelope = envelope_;
    float ms = mean_square_;
    const float k = mean_square_coef_;
    for (int i = offset; i < offset + count; ++i) {
        const float x2 = in_[i] * in_[i];
        // A one-pole low-pass over the squares. At 44100 Hz k is about 0.986, so each new square
        // contributes about 1.4 percent; the root of this mean is what the envelope follows.
        ms = flushed(x2 + k * (ms - x2));
        envelope = follow_peak(envelope, std::sqrt(ms), attack_, release_);
    }
    mean_square_ = ms;
    envelope_ = envelope;
}
