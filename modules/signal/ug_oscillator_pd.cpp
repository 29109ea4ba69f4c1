/*
 * Reads one cosine table at a position bent by a list of breakpoints, or plays it under a window
 * taken from the same list. Plug changes rebuild the list, set the phase increment and pick the
 * process routine; the sound routine then gets each sample from next_sample() and moves the phase
 * with advance(). These two share phase_, wave_index_ and segment_, and the segment has to stay
 * inside the present shape. An increment above the table's upper bound selects routines that write
 * zeros.
 */
#include "modules/signal/ug_oscillator_pd.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/oscillator_math.h"
#include "modules/signal/pitch_lookup.h"
#include "modules/signal/wavetables.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

struct shape_points {
    int count;
    struct {
        float x, y, s;
    } p[6];
};

// {X, Y, S} per breakpoint: position X + w x S and value Y; for the
// resonant shapes position X and window amplitude S.
constexpr shape_points shapes[8] = {
    {3, {{0, 0, 0}, {0.5f, 0.5f, -0.5f}, {1, 1, 0}}}, // Saw
    {6,
     {{0, 0, 0},
      {0, 0, 0.25f},
      {0.5f, 0.5f, -0.25f},
      {0.5f, 0.5f, 0.25f},
      {1, 1, -0.25f},
      {1, 1, 0}}},                                               // Square
    {4, {{0, 0, 0}, {0, 0, 0.5f}, {1, 1, -0.5f}, {1, 1, 0}}},    // Pulse
    {3, {{0, 0, 0}, {0.5f, 1, -0.5f}, {1, 2, 0}}},               // Dbl Sine
    {4, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, -0.5f}, {1, 1, 0}}}, // Saw-Pulse
    {2, {{0, 0, 1}, {1, 0, 0}}},                                 // Reso1
    {3, {{0, 0, 0}, {0.5f, 0, 1}, {1, 0, 0}}},                   // Reso2
    {3, {{0, 0, 1}, {0.5f, 0, 1}, {1, 0, 0}}},                   // Reso3
};

// At 0.97 the second and third points of Square stand at 0.2425 and 0.2575; at 1 they would meet,
// and beyond it swap places.
constexpr float max_depth = 0.97f; // keeps the breakpoints strictly ordered

} // namespace

ug_oscillator_pd::ug_oscillator_pd() {
    set_process(&ug_oscillator_pd::process_sound<false>);
}

ug_base* ug_oscillator_pd::create_instance() {
    return new (std::nothrow) ug_oscillator_pd;
}

void ug_oscillator_pd::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .range("100, 0, 10, 0")
        .hint("1 Volt per Octave, 5V = Middle A");
    pins.audio_in("Modulation Depth", &depth_)
        .default_text("5")
        .hint("Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%");
    pins.audio_out("Audio Out", &out_).default_text("0");
    pins.enum_in("Wave1", &wave1_)
        .default_text("0")
        .list("Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
        .flags(IO_AUDIO_INPUT)
        .hint("Selects different wave shapes");
    pins.enum_in("Wave2", &wave2_)
        .default_text("0")
        .list("None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
        .flags(IO_AUDIO_INPUT)
        .hint("Selects different wave shapes");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_oscillator_pd::open() {
    build_pitch_lookup(*this, pitch_lookup_);
    // set_increment() reads this table's upper bound, so the table has to be in place before a
    // pitch change is handled.
    table_ = &get_cosine_wavetables().front();
    sample_rate_ = get_engine()->GetSampleRate();
    ug_base::open();
    increment_ = 0;
    silent_ = false;
    build_breakpoints();
    // About 7 Hz; each instance keeps the coefficient of its own rate.
    dc_coefficient_ = static_cast<float>(2.0 * std::sin(21.99115 / sample_rate_));
    choose_process_routine();
    get_plug(pn_audio_out)->TransmitState(clock, ST_RUN);
}

void ug_oscillator_pd::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const int plug = c->destination->GetIndex();
    if ((plug == pn_pitch || plug == pn_freq_scale) && s < ST_RUN)
        set_increment(pitch_to_increment(present(pitch_)));
    if (plug == pn_wave1 || plug == pn_wave2) build_breakpoints();
    choose_process_routine();
}

void ug_oscillator_pd::build_breakpoints() {
    wave1_ = std::clamp<int16_t>(wave1_, sh_saw, sh_reso3);
    wave2_ = std::clamp<int16_t>(wave2_, sh_none, sh_reso3);
    // Indices from the former list could lie outside the new one. phase_ is left alone, so the
    // first shape comes in partway through its cycle.
    wave_index_ = 0;
    segment_ = 0;
    int n = 0;
    auto append = [&](int shape) {
        const shape_points& sp = shapes[shape];
        for (int k = 0; k < sp.count; ++k) points_[n++] = {sp.p[k].x, sp.p[k].y, sp.p[k].s};
    };
    wave_start_[0] = 0;
    wave_is_reso_[0] = wave1_ >= sh_reso1;
    append(wave1_);
    wave_start_[1] = 0;
    // A start of 0 tells advance() that no further shape follows. Square then Saw gives starts 0,
    // 6, 0 and nine points.
    wave_start_[2] = 0;
    wave_is_reso_[1] = false;
    if (wave2_ != sh_none) {
        wave_start_[1] = n;
        wave_is_reso_[1] = wave2_ >= sh_reso1;
        append(wave2_);
    }
}

void ug_oscillator_pd::set_increment(uint32_t inc) {
    increment_ = inc;
    const bool silent = inc > table_->upper;
    if (silent == silent_) return;
    silent_ = silent;
    choose_process_routine();
}

void ug_oscillator_pd::choose_process_routine() {
    const bool pitch_runs = get_plug(pn_pitch)->state == ST_RUN;
    if (silent_)
        set_process(pitch_runs ? &ug_oscillator_pd::process_silent_streaming
                               : &ug_oscillator_pd::process_silent);
    else
        set_process(pitch_runs ? &ug_oscillator_pd::process_sound<true>
                               : &ug_oscillator_pd::process_sound<false>);
}

float ug_oscillator_pd::next_sample(float w) {
    // A float holds these top 23 bits exactly, so phi stays below 1. Converting all 32 could round
    // up to 1 and send the walk past the last point.
    const float phi = static_cast<float>(phase_ >> 9) * (1.0f / 8388608.0f);
    const bool reso = wave_is_reso_[wave_index_];
    // Resonant shapes keep their window amplitude in s, so it must not shift their positions.
    const float move = reso ? 0.0f : w;
    auto pos = [&](int k) { return points_[k].x + move * points_[k].s; };
    // Each shape starts at position 0 and ends at 1, so the walk stays
    // inside the present shape's breakpoints.
    int s = segment_;
    while (pos(s + 1) <= phi) ++s;
    while (pos(s) > phi) --s;
    segment_ = s;
    const float x0 = pos(s);
    const float x1 = pos(s + 1);
    const float y0 = reso ? points_[s].s : points_[s].y;
    const float y1 = reso ? points_[s + 1].s : points_[s + 1].y;
    // The walk leaves x0 <= phi < x1, so the divisor is above zero even where depth 0 stacks two
    // points. Saw at w = 0.5 has its middle point at 0.25, so phi = 0.125 gives y = 0.25.
    const float y = y0 + (y1 - y0) / (x1 - x0) * (phi - x0);
    const float* t = table_->data;
    if (!reso) return read_wavetable(t, cycles_to_phase(static_cast<double>(y)));
    const double cycles = (10.0 * w + 1.0) * phi;
    // At w = 0.5 the cosine makes 6 turns per cycle. Each resonant window falls to 0 at the end,
    // which brings the output to 0.5 even when the turns are not a whole number.
    return 0.5f - 0.5f * y + y * read_wavetable(t, cycles_to_phase(cycles));
}

void ug_oscillator_pd::advance(uint32_t inc) {
    const uint32_t before = phase_;
    // Unsigned overflow marks the end of a cycle, as the sum is then smaller than before. An
    // increment of 0 is no wrap.
    phase_ += inc;
    if (phase_ >= before) return;
    // A new cycle: the next shape, or the first again.
    if (wave_start_[wave_index_ + 1] != 0) {
        ++wave_index_;
        segment_ = wave_start_[wave_index_];
    } else {
        wave_index_ = 0;
        segment_ = 0;
    }
}

template <bool PitchRuns> void ug_oscillator_pd::process_sound(int offset, int count) {
    const float g = dc_coefficient_;
    for (int i = 0; i < count; ++i) {
        uint32_t inc = increment_;
        if constexpr (PitchRuns) {
            inc = pitch_to_increment(pitch_[offset + i]);
            if (inc > table_->upper) {
                // This selects the silent routine for the next call, so the rest of the present
                // block has to be zeroed here.
                set_increment(inc);
                std::fill(out_ + offset + i, out_ + offset + count, 0.0f);
                return;
            }
        }
        const float v = next_sample(limit(depth_[offset + i], 0.0f, max_depth));
        out_[offset + i] = v - dc_;
        // dc_ closes about 0.001 of its gap to the signal per sample at 44100 Hz, so it follows
        // only the slow part.
        dc_ -= g * (dc_ - v);
        advance(inc);
    }
}

void ug_oscillator_pd::process_silent(int offset, int count) {
    std::fill(out_ + offset, out_ + offset + count, 0.0f);
}

void ug_oscillator_pd::process_silent_streaming(int offset, int count) {
    // Only the first pitch sample of a block is tested. Once it is back in range, sound resumes
    // with the next call.
    set_increment(pitch_to_increment(pitch_[offset]));
    std::fill(out_ + offset, out_ + offset + count, 0.0f);
}
