/*
 * Multiplies the signal by a gain derived from the volume through the chosen response curve. A
 * state change works out the output state and picks the cheapest routine that fits: one product
 * for a static result, a stored gain for a static volume, or a gain per sample when the volume
 * streams. The stored gain and the selected table are refreshed by state changes, so the process
 * routines only read them.
 */
#include "modules/signal/ug_vca.h"

#include "engine/connector.h"
#include "modules/signal/curve_formulas.h"
#include "modules/signal/level_curves.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <new>

ug_vca::ug_vca() {
    set_process(&ug_vca::process_static);
}

ug_base* ug_vca::create_instance() {
    return new (std::nothrow) ug_vca;
}

void ug_vca::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal", &signal_)
        .default_text("0")
        .flags(IO_NO_VOICE_MARKING)
        .hint("The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied by 2 V = 1V, "
              "(5 * 2 ) / 10 ");
    pins.audio_in("Volume", &volume_).default_text("8");
    pins.audio_out("Output", &out_).default_text("0");
    pins.enum_in("Response Curve", &response_)
        .default_text("1")
        .list("Exponential=1,Linear,Decibel,Decibel (old)=0")
        .hint("In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)");
}

void ug_vca::open() {
    exponential_ = level_curves::exponential_table(*this);
    decibel_ = level_curves::decibel_table(*this);
    decibel_old_ = level_curves::decibel_old_table(*this);
    // Gives table_ a starting value, since choose_table leaves it alone for the linear response.
    table_ = exponential_;
    choose_table();
    ug_base::open();
    signal_ = silence_.or_silence(signal_, *this);
    volume_ = silence_.or_silence(volume_, *this);
}

void ug_vca::choose_table() {
    switch (response_) {
    case level_curves::linear:
        break; // no table; the one before stays
    case level_curves::decibel:
        table_ = decibel_;
        break;
    case level_curves::decibel_old:
        table_ = decibel_old_;
        break;
    default:
        table_ = exponential_; // Exponential, and values without a curve of their own
        break;
    }
}

bool ug_vca::volume_silent(float v) const {
    // Tested first because comparisons with NaN are false, so neither test below would report
    // silence.
    if (std::isnan(v)) return true; // counts as 0
    return response_ == level_curves::linear ? v == 0.0f : v <= 0.0f;
}

void ug_vca::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    const int plug = c ? c->destination->GetIndex() : -1;
    UPlug* signal = get_plug(pn_signal);
    UPlug* volume = get_plug(pn_volume);
    if (plug == pn_response) {
        choose_table();
        gain_ = level_curves::vca_gain(volume->GetSampleValue(), response_);
    }
    // A streaming volume leaves gain_ as it was; the streaming routines take their gain from the
    // samples instead.
    if (plug == pn_volume && s < ST_RUN) gain_ = level_curves::vca_gain(volume->GetSampleValue(), response_);

    // Relies on ST_RUN ranking above the static states: one running input is enough to make the
    // output run.
    state_type out = std::max(signal->state, volume->state);
    // A constant zero signal gives a zero product whatever the volume does, so even a streaming
    // volume need not keep the module awake. gain_ may be out of date then, which does not matter
    // for a finite gain.
    if (signal->state != ST_RUN && signal->GetSampleValue() == 0.0f) out = ST_STATIC;
    if (volume->state != ST_RUN && volume_silent(volume->GetSampleValue())) {
        out = ST_STATIC;
        set_process(&ug_vca::process_static);
        reset_sleep_countdown();
    } else if (out < ST_RUN) {
        set_process(&ug_vca::process_static);
        reset_sleep_countdown();
    } else if (volume->state != ST_RUN) {
        // The output runs but the volume does not, so it is the signal that streams and one gain
        // serves the whole block.
        set_process(&ug_vca::process_static_gain);
    } else if (response_ == level_curves::linear) {
        set_process(&ug_vca::process_linear_stream);
    } else {
        set_process(&ug_vca::process_curve_stream);
    }
    // Any change short of streaming may move the static value: announce it.
    if (out < ST_RUN) out = ST_STATIC;
    get_plug(pn_output)->TransmitState(time, out);
}

bool ug_vca::has_flagged_input() const {
    return (get_plug(pn_signal)->flags & PF_MARKED) && (get_plug(pn_volume)->flags & PF_MARKED);
}

void ug_vca::process_static(int offset, int count) {
    // Reads just the first sample of the range, as the result is constant. A signal of 0.5 (5 V)
    // and a gain of 0.2 fill it with 0.1, which is 1 V.
    std::fill_n(out_ + offset, count, signal_[offset] * gain_);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_vca::process_static_gain(int offset, int count) {
    const float g = gain_;
    const float* in = signal_ + offset;
    float* out = out_ + offset;
    for (int i = 0; i < count; ++i) out[i] = in[i] * g;
}

void ug_vca::process_linear_stream(int offset, int count) {
    const float* in = signal_ + offset;
    const float* vol = volume_ + offset;
    float* out = out_ + offset;
    // The comparison is false for NaN, so a volume that is not a number mutes the sample just as a
    // negative one does.
    for (int i = 0; i < count; ++i) out[i] = in[i] * (vol[i] > 0.0f ? vol[i] : 0.0f);
}

void ug_vca::process_curve_stream(int offset, int count) {
    const float* in = signal_ + offset;
    const float* vol = volume_ + offset;
    float* out = out_ + offset;
    const ULookup& table = *table_;
    auto one = [&](int i) {
        const float v = vol[i];
        // Up to and including 1.0 the gain is interpolated from the table; 1.2, for example, goes
        // to the formula.
        const float g = v > 1.0f ? level_curves::vca_gain(v, response_) : table.GetValueInterpolated(v);
        out[i] = g * in[i];
    };
    int i = 0;
    // Four at a time while no volume lies above 10 V (the exact curve
    // takes those one by one); bit for bit the samples one() gives.
    if (table.size >= curve_formulas::table_size) {
        const __m128 ten_volts = _mm_set1_ps(1.0f);
        for (; i + 4 <= count; i += 4) {
            const __m128 v = _mm_loadu_ps(vol + i);
            // One volume above the limit sends all four samples through one(). NaN compares false
            // and stays on the table path, as it does in one().
            if (_mm_movemask_ps(_mm_cmpgt_ps(v, ten_volts))) {
                for (int j = i; j < i + 4; ++j) one(j);
                continue;
            }
            _mm_storeu_ps(out + i, _mm_mul_ps(level_curves::curve_at4(table, v), _mm_loadu_ps(in + i)));
        }
    }
    // Takes what is left after the groups of four, two samples for a count of 10, or the whole
    // range when the table is too small for the fast path.
    for (; i < count; ++i) one(i);
}
