/*
 * Delays a signal through a ring of samples, with modulation of the delay time and feedback from
 * the output. open allocates the ring for the longest time, and size_ring then uses only the part
 * that the time setting asks for. Values of resting inputs are kept in read_offset_ and feedback_,
 * while streaming ones are read per sample by the version of process_line that choose_routine
 * selects. When the input is not streaming, that routine runs inside process_silence_watch, which
 * puts the module to sleep once the line has run empty.
 */
#include "modules/signal/ug_delay.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A vanishing value becomes 0, so a decaying feedback tail ends in silence.
inline float flush(float v) {
    // A value such as 1e-30 is lost when 1e-18 is added, so the subtraction leaves exactly 0,
    // while 0.5 comes back unchanged. This relies on the compiler keeping both operations.
    return (v + 1e-18f) - 1e-18f;
}

} // namespace

ug_delay::ug_delay(float centre, float seconds) : max_time_(seconds), centre_(centre) {
    set_process(&ug_delay::process_line<false, false, false>);
}

ug_delay::~ug_delay() = default;

ug_base* ug_delay::create_instance() {
    return new (std::nothrow) ug_delay;
}

ug_base* ug_delay2::create_instance() {
    return new (std::nothrow) ug_delay2;
}

// Shared by both delay classes, which differ here only in the modulation texts and the default
// time. The order of these calls is the pin order that the pn_ constants refer to.
void ug_delay::list_pins(pin_list& pins, const char* modulation_default, const char* modulation_range,
                         const char* modulation_hint, const char* time_default) {
    pins.audio_in("Signal In", &input_).flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Modulation", &modulation_)
        .default_text(modulation_default)
        .range(modulation_range)
        .hint(modulation_hint);
    pins.audio_out("Signal Out", &output_);
    pins.float_param("Delay Time (secs)", &max_time_)
        .default_text(time_default)
        .hint("Max delay time in Seconds. Limited to maximum 10s.");
    pins.bool_param("Interpolate Output", &interpolate_)
        .default_text("0")
        .hint("Provides smoother modulation of delay time, but increases CPU load");
    pins.audio_in("Feedback", &feedback_buffer_).default_text("0").range("10,0,10,0");
}

void ug_delay::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_pins(pins, "5", "5,-5,5,-5", "Varies the delay time dynamically ( -5V to +5V )", "0.25");
}

void ug_delay2::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_pins(pins, "10", "10,0,10,0", "Varies the delay time dynamically ( 0 to 10V )", "1.0");
}

// A rate of 44100 and 0.25 seconds give 11025 samples. The result is at least 1, even for a zero
// time or rate, so the ring indices always have a valid slot.
int ug_delay::ring_size_for(float seconds, double sample_rate) {
    // Clamped before sizing: a huge or undefined time must not size the ring.
    double t = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, double{max_seconds});
    if (!(sample_rate > 0.0)) sample_rate = 0.0;
    const double n = std::trunc(sample_rate * t);
    return n < 1.0 ? 1 : static_cast<int>(n);
}

void ug_delay::open() {
    ug_base::open();
    get_plug(pn_signal_out)->TransmitState(clock, ST_RUN);
    const double fs = get_engine()->GetSampleRate();
    if (!ring_) {
        // Room for the longest time, so a later change never allocates.
        capacity_ = ring_size_for(max_seconds, fs);
        ring_.reset(new float[static_cast<size_t>(capacity_)]);
    }
    // Must come before set_read_offset, which scales by size_, and before the countdown, which
    // starts from it.
    size_ring();
    last_out_ = 0;
    set_read_offset(get_plug(pn_modulation)->GetSampleValue());
    feedback_ = finite_values::or_zero(get_plug(pn_feedback)->GetSampleValue());
    choose_routine();
    sleep_countdown = size_;
    if (get_plug(pn_signal_in)->state != ST_RUN) {
        inner_ = get_process();
        set_process(&ug_delay::process_silence_watch);
    }
}

// Empties the line, so a new delay time drops the sound still in it. The write index returns to 0
// because the old one could lie beyond a smaller size.
void ug_delay::size_ring() {
    if (!ring_) return;
    size_ = std::min(ring_size_for(max_time_, get_engine()->GetSampleRate()), capacity_);
    std::fill_n(ring_.get(), size_, 0.0f);
    write_index_ = 0;
    last_out_ = 0;
}

// The offset counts forward from the write position, so the delay is size_ minus the offset. If
// centre_ is 0.5, size_ 1000 and m 0.25, the offset is 250 and the delay 750 samples. An offset of
// size_ reads the sample just written, and 1 reads the oldest.
template <bool WithFraction> void ug_delay::set_read_offset(float m) {
    const float p = (centre_ - m) * static_cast<float>(size_);
    float whole = std::trunc(p);
    if constexpr (WithFraction) fraction_ = finite_values::or_zero(p - whole); // infinities give inf - inf
    // Written as a negated test so that not-a-number also ends up at 1; the conversion to int
    // needs a value in range.
    if (!(whole >= 1.0f)) whole = 1.0f;
    if (whole > static_cast<float>(size_)) whole = static_cast<float>(size_);
    read_offset_ = static_cast<int>(whole);
}

void ug_delay::choose_routine() {
    const bool mod_runs = get_plug(pn_modulation)->state == ST_RUN;
    const bool fb_runs = get_plug(pn_feedback)->state == ST_RUN;
    if (interpolate_) {
        if (mod_runs)
            fb_runs ? set_process(&ug_delay::process_line<true, true, true>)
                    : set_process(&ug_delay::process_line<true, true, false>);
        else
            fb_runs ? set_process(&ug_delay::process_line<true, false, true>)
                    : set_process(&ug_delay::process_line<true, false, false>);
    } else {
        if (mod_runs)
            fb_runs ? set_process(&ug_delay::process_line<false, true, true>)
                    : set_process(&ug_delay::process_line<false, true, false>);
        else
            fb_runs ? set_process(&ug_delay::process_line<false, false, true>)
                    : set_process(&ug_delay::process_line<false, false, false>);
    }
}

void ug_delay::on_plug_state_change(uint32_t time, connector* c, state_type) {
    const UPlug* changed = c ? c->destination : nullptr;
    // Neither the interpolation nor the streaming flags depend on the time, so the routine in use
    // can stay.
    if (changed == get_plug(pn_delay_time)) {
        size_ring();
        set_read_offset(get_plug(pn_modulation)->GetSampleValue());
        return;
    }
    if (changed == get_plug(pn_feedback))
        feedback_ = finite_values::or_zero(get_plug(pn_feedback)->GetSampleValue());
    else if (changed == get_plug(pn_modulation))
        set_read_offset(get_plug(pn_modulation)->GetSampleValue());
    choose_routine();
    if (changed == get_plug(pn_signal_in)) {
        // Starts the wait afresh, since the line may hold sound for up to size_ samples after the
        // input goes quiet.
        sleep_countdown = size_;
        get_plug(pn_signal_out)->TransmitState(time, ST_RUN);
    }
    if (get_plug(pn_signal_in)->state != ST_RUN) {
        // Relies on choose_routine having just set a plain line routine. Were the watch itself
        // still current, inner_ would point to it and it would call itself without end.
        inner_ = get_process();
        set_process(&ug_delay::process_silence_watch);
    }
}

template <bool Interpolate, bool ModRuns, bool FeedbackRuns>
void ug_delay::process_line(int offset, int count) {
    const float* in = input_ + offset;
    const float* mod = ModRuns ? modulation_ + offset : nullptr;
    const float* fb = FeedbackRuns ? feedback_buffer_ + offset : nullptr;
    float* out = output_ + offset;
    float* ring = ring_.get();
    const int size = size_;
    const float f = feedback_;
    int w = write_index_;
    // Feedback is taken from the previous output sample, after interpolation and flushing, and is
    // carried over to the next call in last_out_.
    float last = last_out_;
    for (int i = 0; i < count; ++i) {
        if constexpr (ModRuns) set_read_offset<Interpolate>(mod[i]);
        // What is not finite never enters the line, where it would come
        // round again and again through the feedback.
        ring[w] = finite_values::or_zero(in[i] + last * (FeedbackRuns ? fb[i] : f));
        // Both terms are at most size, with w below it, so one subtraction is enough to wrap.
        int r = w + read_offset_;
        if (r >= size) r -= size;
        float y;
        if constexpr (Interpolate) {
            // The next slot holds the newer neighbour, so a fraction of 0.5 shortens the delay by
            // half a sample. At the end of the ring the neighbour is slot 0.
            const int r1 = r + 1 < size ? r + 1 : 0;
            y = (1.0f - fraction_) * ring[r] + fraction_ * ring[r1];
        } else {
            y = ring[r];
        }
        y = flush(y);
        out[i] = y;
        last = y;
        if (++w >= size) w = 0;
    }
    write_index_ = w;
    last_out_ = last;
}

// Silence must last size_ samples in a row, as a quiet output may still have sound waiting in the
// ring. With size_ 11025 and calls of 64 samples, the 173rd silent call brings the countdown below
// zero.
void ug_delay::process_silence_watch(int offset, int count) {
    (this->*inner_)(offset, count);
    const float* out = output_ + offset;
    if (std::any_of(out, out + count, [](float y) { return y != 0.0f; })) {
        sleep_countdown = size_;
        return;
    }
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        set_process(&ug_base::process_sleep);
        // Stamped at the end of this stretch, because the samples just written still belong to the
        // running output.
        get_plug(pn_signal_out)->TransmitState(clock + static_cast<uint32_t>(count), ST_STATIC);
    }
}
