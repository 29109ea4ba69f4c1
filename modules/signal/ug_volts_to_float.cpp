/*
 * Runs a per-sample measuring routine beside a repeating timer event: the routine keeps envelope_
 * up to date, and the timer converts it to dB or volts and transmits it once it has moved enough.
 * In Volts DC (Fast) the timer takes the input sample itself instead. set_coefficients also picks
 * the routine, so it has to run before set_process(measure_). timer_running_ keeps a second chain
 * of timer events from starting, and idle_ gives the reading one more interval before the timer
 * stops.
 */
#include "modules/signal/ug_volts_to_float.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/level_follower.h"

#include <cmath>
#include <new>

using namespace level_follower;

ug_volts_to_float::ug_volts_to_float() {
    flags |= UGF_NO_VOICE_MONITOR | UGF_VOICE_BARRIER;
    set_process(&ug_base::process_sleep);
}

ug_base* ug_volts_to_float::create_instance() {
    return new (std::nothrow) ug_volts_to_float;
}

// Only the input gets a stream buffer; the other three pins bind a plain value, and their buffer
// pointer is cleared after the switch.
void ug_volts_to_float::bind_pin_variable(int pin_index, UPlug* plug) {
    switch (pin_index) {
    case pn_volts_in:
        plug->buffer_pointer = &in_;
        in_plug_ = plug;
        return;
    case pn_response:
        plug->data = &response_;
        response_plug_ = plug;
        break;
    case pn_update_rate:
        plug->data = &update_rate_;
        rate_plug_ = plug;
        break;
    case pn_float_out:
        plug->data = &output_;
        out_plug_ = plug;
        break;
    default:
        return;
    }
    plug->buffer_pointer = nullptr;
}

int32_t ug_volts_to_float::update_interval(double sample_rate, int rate) {
    // At 44100 Hz a rate of 10 gives 44100 / 10.03, cut to 4396 samples. A rate of 0 still divides
    // by 0.03, and a negative rate ends at 1.
    const double samples = sample_rate / (rate + 0.03);
    if (!(samples >= 1.0)) return 1;
    return samples < 0x40000000 ? static_cast<int32_t>(samples) : 0x40000000;
}

// A reading outside the list counts as the default, Volts DC (Fast).
ug_volts_to_float::response_kind ug_volts_to_float::response() const {
    return response_ >= db_vu && response_ <= volts_rms ? static_cast<response_kind>(response_)
                                                        : volts_dc_fast;
}

void ug_volts_to_float::set_coefficients() {
    const double sr = get_engine()->GetSampleRate();
    switch (response()) {
    case db_ppm:
        attack_ = time_constant(0.017, sr);
        release_ = time_constant(0.65, sr);
        break;
    case db_peak:
    case db_headroom:
    case volts_dc_fast:
        attack_ = 0;
        release_ = time_constant(0.03, sr);
        break;
    default:
        attack_ = release_ = time_constant(0.1, sr);
        break;
    }
    switch (response()) {
    case db_peak:
    case db_headroom:
        measure_ = &ug_volts_to_float::measure_peak;
        break;
    case volts_dc_fast:
        // The timer reads the input directly for this response, so nothing has to be measured per
        // sample.
        measure_ = static_cast<measuring_routine>(&ug_base::process_nothing);
        break;
    case volts_dc_average:
        measure_ = &ug_volts_to_float::measure_average;
        break;
    default:
        measure_ = &ug_volts_to_float::measure_rms;
        break;
    }
}

void ug_volts_to_float::open() {
    ug_base::open();
    const double sr = get_engine()->GetSampleRate();
    set_coefficients();
    set_process(measure_);
    interval_ = update_interval(sr, update_rate_);
    // Far from any ordinary level, so the first timer call sends a reading.
    last_level_ = -1000.0f;
    timer_running_ = true;
    post_function_event<&ug_volts_to_float::timer>(clock);
    // One-pole smoothing of the squared input at 100 Hz; the factor is about 0.986 at 44100 Hz.
    mean_square_coef_ = static_cast<float>(std::exp(-2.0 * 3.1415927 * 100.0 / sr));
}

void ug_volts_to_float::on_plug_state_change(uint32_t, connector* c, state_type s) {
    reactivate();
    const UPlug* p = c->destination;
    if (p == response_plug_) {
        set_coefficients();
        if (timer_running_) set_process(measure_);
    } else if (p == rate_plug_) {
        interval_ = update_interval(get_engine()->GetSampleRate(), update_rate_);
    } else if (p == in_plug_ && s > ST_STOP) {
        set_process(measure_);
        if (!timer_running_) {
            timer_running_ = true;
            post_function_event<&ug_volts_to_float::timer>(clock + static_cast<uint32_t>(interval_));
        }
        idle_ = false;
    }
}

void ug_volts_to_float::timer() {
    const response_kind r = response();
    const float level = r == volts_dc_fast ? (in_plug_ ? in_plug_->GetSampleValue() : 0.0f) : envelope_;
    if (std::fabs(level - last_level_) >= smallest_change) {
        last_level_ = level;
        idle_ = false;
        if (r >= volts_dc_fast) {
            output_ = level * 10.0f;
        } else {
            // A level of 1.0 (10 V) reads 10 dB and 0.1 reads -10 dB. Close to zero the logarithm
            // is avoided and the reading is -150 dB, or 150 as headroom.
            output_ = (level < smallest_change ? -160.0f : 20.0f * std::log10(level)) + 10.0f;
            if (r == db_headroom) output_ = -output_;
        }
        if (out_plug_) out_plug_->TransmitState(clock, ST_STATIC);
    }
    if (idle_) {
        timer_running_ = false;
        set_process(&ug_base::process_sleep);
    } else {
        set_process(measure_);
        post_function_event<&ug_volts_to_float::timer>(clock + static_cast<uint32_t>(interval_));
    }
    // Set after the decision above, so the timer can stop at the next call at the earliest, and
    // only if that reading has not moved. An envelope that is still falling clears idle_ and keeps
    // the timer going.
    if (!in_plug_ || in_plug_->state != ST_RUN) idle_ = true;
}

void ug_volts_to_float::measure_peak(int offset, int count) {
    float envelope = envelope_;
    for (int i = offset; i < offset + count; ++i)
        envelope = follow_peak(envelope, std::fabs(in_[i]), attack_, release_);
    envelope_ = envelope;
}

void ug_volts_to_float::measure_average(int offset, int count) {
    float envelope = envelope_;
    for (int i = offset; i < offset + count; ++i) {
        const float x = in_[i];
        // release_ is the share of the old value that is kept. The sign stays, so a wave swinging
        // evenly around 0 V averages towards 0.
        envelope = flushed(x + (envelope - x) * release_);
    }
    envelope_ = envelope;
}

void ug_volts_to_float::measure_rms(int offset, int count) {
    float envelope = envelope_;
    float ms = mean_square_;
    const float k = mean_square_coef_;
    for (int i = offset; i < offset + count; ++i) {
        const float x2 = in_[i] * in_[i];
        // Mixes two values that are not negative, with k between 0 and 1, so the square root below
        // is defined.
        ms = flushed(x2 + k * (ms - x2));
        envelope = follow_peak(envelope, std::sqrt(ms), attack_, release_);
    }
    mean_square_ = ms;
    envelope_ = envelope;
}
