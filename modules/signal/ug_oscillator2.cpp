/*
 * Generates table-read, pulse or noise waveforms from a 32-bit phase whose natural wrap is the end
 * of a cycle. Input changes lead to choose_process_routine, which installs a kernel specialised
 * for the shape and for the inputs that stream, or puts the sync scanner or a table crossfade
 * around it. phase_ already has the modulation offset in pm_offset_ subtracted, so whatever
 * changes one must correct the other by the same amount. Both crossfades render the same samples
 * twice from saved state and blend the results.
 */
#include "modules/signal/ug_oscillator2.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/oscillator_math.h"
#include "modules/signal/pitch_lookup.h"
#include "modules/signal/wavetables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t no_bound = 0xFFFFFFFFu;

// Phase Mod x PM Depth as a phase offset.
int32_t pm_phase(float phase_mod, float depth) {
    return static_cast<int32_t>(cycles_to_phase(phase_mod * depth));
}

// Phase distance between the two saw readings of a pulse of width w.
uint32_t pulse_offset_for(float width) {
    const float w = limit(width, -0.99f, 0.99f);
    return static_cast<uint32_t>((1.0f - w) * 2147483648.0f);
}

} // namespace

ug_oscillator2::ug_oscillator2() {
    set_process(&ug_oscillator2::process_kernel<sh_table, false, false>);
}

ug_base* ug_oscillator2::create_instance() {
    return new (std::nothrow) ug_oscillator2;
}

void ug_oscillator2::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Pitch", &pitch_)
        .default_text("5")
        .range("100, 0, 10, 0")
        .hint("1 Volt per Octave, 5V = Middle A");
    pins.audio_in("Pulse Width", &pulse_width_)
        .default_text("5")
        .hint("Width of rectangular pulse. -10 to 10 Volts = 0 to 100%");
    pins.enum_in("Waveform", &waveform_)
        .default_text("1")
        .list("Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise")
        .flags(IO_AUDIO_INPUT)
        .hint("Selects different wave shapes");
    pins.audio_out("Audio Out", &out_).default_text("0");
    pins.audio_in("Sync", &sync_)
        .default_text("0")
        .range("100, 0, 5, -5")
        .hint("Syncs this Oscillator to an external signal, usually another oscillator to produce a gnarly "
              "sound.");
    pins.audio_in("Phase Mod", &phase_mod_)
        .default_text("0")
        .range("100, 0, 10, 0")
        .hint("Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation.  Don't work on "
              "Pulse waveform.");
    pins.enum_param("Freq Scale", &freq_scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
    pins.audio_in("PM Depth", &pm_depth_)
        .default_text("5")
        .range("100, 0, 10, 0")
        .hint("Varies the phase modulation depth (0 to 10 Volts)");
    pins.bool_param("Smooth Peaks (Gibbs Effect)", &smooth_peaks_)
        .default_text("1")
        .hint(
            "Improves the Wave Appearance by rolling off upper harmonics, reduces wave 'brightness' though.");
    pins.bool_param("Sync X-Fade (Anti Alias)", &sync_xfade_)
        .default_text("1")
        .hint("Reduces Alias noise when Syncing at Audio rates. Can be disabled to provide precise note-on "
              "phase sync (usefull for phase modulation patches)");
}

// --- set-up ------------------------------------------------------------------

void ug_oscillator2::open() {
    build_pitch_lookup(*this, pitch_lookup_);
    // One state for every oscillator of the instance, 0 when it starts.
    get_shared_lookup_integer("osc noise state", noise_state_, -1);
    // Only the oscillator that finds the state unfilled sizes it; later ones carry on from
    // wherever the shared sequence has got to.
    if (noise_state_ && !noise_state_->filled) {
        noise_state_->SetSize(1);
        noise_state_->filled = true;
    }
    get_oscillator_wavetables();
    sample_rate_ = get_engine()->GetSampleRate();
    ug_base::open();
    waveform_ = std::clamp<int16_t>(waveform_, wf_sine, wf_pink_noise);
    choose_table_set();
    choose_process_routine();
    get_plug(pn_audio_out)->TransmitState(clock, ST_RUN);
    post_function_event<&ug_oscillator2::on_start>(clock);
}

// The phase starts at minus the modulation offset, the form in which phase_ is kept throughout.
// sync_low_ takes the present level, so an input that is already high isn't mistaken for an edge.
void ug_oscillator2::on_start() {
    pm_offset_ = pm_phase(present(phase_mod_), present(pm_depth_));
    phase_ = 0u - static_cast<uint32_t>(pm_offset_);
    sync_low_ = !(present(sync_) > 0.0f);
}

bool ug_oscillator2::runs(int plug) const {
    return get_plug(plug)->state == ST_RUN;
}

// --- inputs ------------------------------------------------------------------

void ug_oscillator2::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const int plug = c->destination->GetIndex();
    const bool noise = waveform_ == wf_white_noise || waveform_ == wf_pink_noise;
    if (s < ST_RUN) {
        switch (plug) {
        case pn_phase_mod:
        case pn_pm_depth: {
            // The product matters: either input moves the offset.
            const int32_t fresh = pm_phase(present(phase_mod_), present(pm_depth_));
            // Takes the old offset out and puts the new one in: going from 0 to 2^30 moves phase_
            // back by a quarter cycle. The unsigned arithmetic wraps as the phase does.
            phase_ += static_cast<uint32_t>(pm_offset_) - static_cast<uint32_t>(fresh);
            pm_offset_ = fresh;
            break;
        }
        case pn_sync: {
            const bool low = !(present(sync_) > 0.0f);
            if (low != sync_low_) {
                sync_low_ = low;
                if (!low) {
                    // A crossing exactly at this sample.
                    const int32_t fresh = pm_phase(present(phase_mod_), present(pm_depth_));
                    apply_sync_reset(0u - static_cast<uint32_t>(fresh), fresh);
                }
            }
            break;
        }
        case pn_pitch:
        case pn_freq_scale:
            if (!noise) {
                increment_ = pitch_to_increment(present(pitch_));
                select_table(increment_);
            }
            break;
        default:
            break;
        }
    }
    // Outside the test for a resting input, as a new waveform or table set must take hold whatever
    // state came with it.
    if (plug == pn_waveform || plug == pn_smooth_peaks) {
        waveform_ = std::clamp<int16_t>(waveform_, wf_sine, wf_pink_noise);
        choose_table_set();
    }
    choose_process_routine();
}

// The distance from the new phase to the old one is taken before phase_ is overwritten. Both waves
// advance equally, so adding it to phase_ recovers the old wave throughout the fade: an old phase
// of 0x90000000 and a new one of 0x10000000 leave 0x80000000, half a cycle. A reset during a fade
// starts the fade over from the current wave.
void ug_oscillator2::apply_sync_reset(uint32_t new_phase, int32_t new_pm_offset) {
    sync_phase_offset_ = phase_ - new_phase;
    phase_ = new_phase;
    pm_offset_ = new_pm_offset;
    if (sync_xfade_) sync_fade_left_ = sync_fade_length;
}

// --- tables ------------------------------------------------------------------

void ug_oscillator2::choose_table_set() {
    const oscillator_wavetables& g = get_oscillator_wavetables();
    switch (waveform_) {
    case wf_sine:
        table_set_ = &g.sine_tables;
        break;
    case wf_triangle:
        table_set_ = &g.triangle_tables;
        break;
    case wf_saw:
    case wf_ramp:
    case wf_pulse:
        table_set_ = smooth_peaks_ ? &g.saw_tables_smooth : &g.saw_tables;
        break;
    default:
        table_set_ = nullptr;
        break;
    }
    // An empty range forces a new selection, also for the largest increment.
    range_low_ = no_bound;
    range_high_ = 0;
    // Starts from the first table of the new set and lets select_table fade to the fitting one. If
    // a fade is already running, select_table returns at once, and the empty range makes the
    // choice happen when that fade ends.
    if (table_set_) {
        current_table_ = pending_table_ = &table_set_->front();
        table_data_ = current_table_->data;
        increment_ = pitch_to_increment(present(pitch_));
    } else {
        // Noise has no set, but current_table_ still has to point at a table, since select_table
        // reads its data at the end.
        current_table_ = pending_table_ = &g.sine_tables.front();
        increment_ = 0;
    }
    select_table(increment_);
}

void ug_oscillator2::select_table(uint32_t inc) {
    // A choice made during a fade would change its target midway, so it waits until
    // process_table_fade asks again at the end. Otherwise a table stays while the increment
    // remains between its bounds.
    if (table_fade_left_ > 0 || (range_low_ <= inc && inc <= range_high_)) return;
    if (table_set_) {
        const std::vector<Uwavetable>& set = *table_set_;
        if (set.back().upper < inc) {
            pending_table_ = &get_oscillator_wavetables().silent_table;
        } else {
            // Takes the highest table whose switch_down isn't above inc, or else table 0: with
            // switch_down values 0, 100 and 200, an inc of 150 passes over the third and stops at
            // the second.
            size_t i = set.size() - 1;
            while (i > 0 && set[i].switch_down > inc) --i;
            pending_table_ = &set[i];
        }
        // Every new choice fades, also to the same table.
        table_fade_left_ = table_fade_length;
        choose_process_routine();
        range_low_ = pending_table_->lower;
        range_high_ = pending_table_->upper;
    }
    table_data_ = current_table_->data;
}

// --- routine choice ----------------------------------------------------------

void ug_oscillator2::choose_process_routine() {
    if (waveform_ == wf_white_noise) return set_process(&ug_oscillator2::process_white_noise);
    if (waveform_ == wf_pink_noise) return set_process(&ug_oscillator2::process_pink_noise);

    const bool pitch_runs = runs(pn_pitch);
    const bool pm_runs = runs(pn_phase_mod) || runs(pn_pm_depth);
    int s = sh_table;
    if (waveform_ == wf_ramp) s = sh_ramp;
    if (waveform_ == wf_pulse) {
        s = runs(pn_pulse_width) ? sh_pulse_streaming : sh_pulse;
        if (s == sh_pulse) pulse_offset_ = pulse_offset_for(present(pulse_width_));
    }

    // [shape][pitch runs][phase modulation runs]
    static constexpr routine kernels[4][2][2] = {
        {{&ug_oscillator2::process_kernel<sh_table, false, false>,
          &ug_oscillator2::process_kernel<sh_table, false, true>},
         {&ug_oscillator2::process_kernel<sh_table, true, false>,
          &ug_oscillator2::process_kernel<sh_table, true, true>}},
        {{&ug_oscillator2::process_kernel<sh_ramp, false, false>,
          &ug_oscillator2::process_kernel<sh_ramp, false, true>},
         {&ug_oscillator2::process_kernel<sh_ramp, true, false>,
          &ug_oscillator2::process_kernel<sh_ramp, true, true>}},
        {{&ug_oscillator2::process_kernel<sh_pulse, false, false>,
          &ug_oscillator2::process_kernel<sh_pulse, false, true>},
         {&ug_oscillator2::process_kernel<sh_pulse, true, false>,
          &ug_oscillator2::process_kernel<sh_pulse, true, true>}},
        {{&ug_oscillator2::process_kernel<sh_pulse_streaming, false, false>,
          &ug_oscillator2::process_kernel<sh_pulse_streaming, false, true>},
         {&ug_oscillator2::process_kernel<sh_pulse_streaming, true, false>,
          &ug_oscillator2::process_kernel<sh_pulse_streaming, true, true>}},
    };
    kernel_ = kernels[s][pitch_runs][pm_runs];
    sync_inner_ = table_fade_left_ > 0 ? &ug_oscillator2::process_table_fade : kernel_;

    // A running sync fade keeps the scanner in place even after the input has come to rest, as the
    // plain kernels would drop the old wave at once.
    if (runs(pn_sync) || sync_fade_left_ > 0)
        set_process(&ug_oscillator2::process_sync);
    else if (table_fade_left_ > 0)
        set_process(&ug_oscillator2::process_table_fade);
    else
        set_process(kernel_);
}

// --- kernels -----------------------------------------------------------------

template <int Shape, bool PitchRuns, bool PmRuns> void ug_oscillator2::process_kernel(int offset, int count) {
    const float* pitch = pitch_ + offset;
    // One choice per call, by the first sample's pitch. If it starts a fade, this call still
    // finishes with the old table.
    if constexpr (PitchRuns) select_table(pitch_to_increment(pitch[0]));
    const float* t = table_data_;
    const float* pm = phase_mod_ + offset;
    const float* depth = pm_depth_ + offset;
    const float* width = pulse_width_ + offset;
    float* out = out_ + offset;
    uint32_t phase = phase_;
    uint32_t pm_offset = static_cast<uint32_t>(pm_offset_);
    const uint32_t fixed_inc = increment_;
    const uint32_t pulse_offset = pulse_offset_;
    // Kept in locals: the loop's stores could otherwise alias them.
    const uint32_t* pitch_entries = pitch_lookup_ ? pitch_lookup_->data : nullptr;
    const bool khz = freq_scale_ == 1 || !pitch_entries;
    int i = 0;
    if constexpr (!PitchRuns && !PmRuns && Shape != sh_pulse_streaming) {
        // A fixed increment: four phases per step.
        const uint32_t inc = fixed_inc;
        __m128i ph = _mm_setr_epi32(static_cast<int>(phase), static_cast<int>(phase + inc),
                                    static_cast<int>(phase + 2 * inc), static_cast<int>(phase + 3 * inc));
        const __m128i step = _mm_set1_epi32(static_cast<int>(4 * inc));
        // For a count of 10 this writes 8 samples; the phase then moves on by 8 increments and the
        // loop below writes the last 2.
        for (; i + 4 <= count; i += 4) {
            __m128 v;
            if constexpr (Shape == sh_table) {
                v = read_wavetable4(t, ph);
            } else if constexpr (Shape == sh_ramp) {
                v = _mm_xor_ps(read_wavetable4(t, ph), _mm_set1_ps(-0.0f));
            } else {
                const __m128i offset = _mm_set1_epi32(static_cast<int>(pulse_offset));
                // Two saws subtracted cancel each other's slope and leave two levels, with an edge
                // where either saw jumps.
                v = _mm_sub_ps(read_wavetable4(t, _mm_sub_epi32(ph, offset)), read_wavetable4(t, ph));
            }
            _mm_storeu_ps(out + i, v);
            ph = _mm_add_epi32(ph, step);
        }
        phase += static_cast<uint32_t>(i) * inc;
    }
    // The sample is read before the phase moves, so pitch and modulation at i take effect at i +
    // 1.
    for (; i < count; ++i) {
        float v;
        if constexpr (Shape == sh_table) {
            v = read_wavetable(t, phase);
        } else if constexpr (Shape == sh_ramp) {
            v = -read_wavetable(t, phase);
        } else if constexpr (Shape == sh_pulse) {
            v = read_wavetable(t, phase - pulse_offset) - read_wavetable(t, phase);
        } else {
            v = read_wavetable(t, phase - pulse_offset_for(width[i])) - read_wavetable(t, phase);
        }
        out[i] = v;
        if constexpr (PitchRuns)
            phase += khz ? pitch_to_increment(pitch[i]) : octave_pitch_to_increment(pitch_entries, pitch[i]);
        else
            phase += fixed_inc;
        if constexpr (PmRuns) {
            const uint32_t fresh = static_cast<uint32_t>(pm_phase(pm[i], depth[i]));
            phase += pm_offset - fresh;
            pm_offset = fresh;
        }
    }
    phase_ = phase;
    pm_offset_ = static_cast<int32_t>(pm_offset);
}

// --- table crossfade ---------------------------------------------------------

void ug_oscillator2::process_table_fade(int offset, int count) {
    // Renders m samples with the old table and again with the new one, from the same phase_ and
    // pm_offset_, so the two differ in table alone. The kernels can't change tables during these
    // renders, since select_table returns early while table_fade_left_ is above 0.
    const int m = std::min(count, table_fade_left_);
    float old_out[table_fade_length];
    const uint32_t phase = phase_;
    const int32_t pm_offset = pm_offset_;
    const Uwavetable* old_table = current_table_;

    call(kernel_, offset, m);
    std::memcpy(old_out, out_ + offset, sizeof(float) * static_cast<size_t>(m));

    phase_ = phase;
    pm_offset_ = pm_offset;
    current_table_ = pending_table_;
    table_data_ = current_table_->data;
    call(kernel_, offset, m);

    // x is the old table's share. With 20 samples left it starts at 1, and steps of about 1/21
    // make it 0.952 for the first sample and 0.048 for the last.
    float x = static_cast<float>(table_fade_left_) * 0.05f;
    float* out = out_ + offset;
    for (int i = 0; i < m; ++i) {
        x -= 0.04761905f;
        out[i] = (1.0f - x) * out[i] + x * old_out[i];
    }
    table_fade_left_ -= m;
    if (count > m) call(kernel_, offset + m, count - m);

    // An unfinished fade puts the old table back, because the next call has to render it again.
    if (table_fade_left_ > 0) {
        current_table_ = old_table;
        table_data_ = current_table_->data;
    } else {
        select_table(pitch_to_increment(pitch_[offset + count - 1]));
        choose_process_routine();
    }
}

// --- sync --------------------------------------------------------------------

void ug_oscillator2::process_sync(int offset, int count) {
    // Cuts the block at each crossing and renders the stretch before it first, so a reset lands on
    // its exact sample. A falling crossing cuts too, but just updates sync_low_.
    const float* s = sync_ + offset;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        const bool low = !(s[i] > 0.0f);
        if (low == sync_low_) continue;
        render_sync_stretch(offset + start, i - start);
        start = i;
        sync_low_ = low;
        if (low) continue;
        // Rising: the new cycle began the fraction cur / (cur - prev) of a
        // sample ago.
        const float prev = i == 0 ? last_sync_sample_ : s[i - 1];
        const float cur = s[i];
        // With prev = -0.2 and cur = 0.6 this is 0.6 / 0.8 = 0.75, so the new cycle starts 0.75 of
        // an increment in. last_sync_sample_ dates from the last scanned block and may not lie
        // below 0; results outside 0 to 1, and NaN, count as a whole sample.
        double since = static_cast<double>(cur) / (static_cast<double>(cur) - prev);
        if (!(since >= 0.0 && since <= 1.0)) since = 1.0;
        const uint32_t inc = pitch_to_increment(pitch_[offset + i]);
        const int32_t fresh = pm_phase(phase_mod_[offset + i], pm_depth_[offset + i]);
        const auto advanced = static_cast<uint32_t>(inc * since);
        apply_sync_reset(advanced - static_cast<uint32_t>(fresh), fresh);
    }
    render_sync_stretch(offset + start, count - start);
    last_sync_sample_ = s[count - 1];
    if (sync_fade_left_ == 0 && get_plug(pn_sync)->state == ST_STOP) choose_process_routine();
}

void ug_oscillator2::render_sync_stretch(int offset, int count) {
    if (count <= 0) return;
    if (sync_fade_left_ > 0)
        process_sync_fade(offset, count);
    else
        call(sync_inner_, offset, count);
}

void ug_oscillator2::process_sync_fade(int offset, int count) {
    const int m = std::min(count, sync_fade_left_);
    float old_out[sync_fade_length];
    const uint32_t phase = phase_;
    const int32_t pm_offset = pm_offset_;
    // The old waveform's render must not move a table crossfade on: both
    // renders stand for the same samples.
    const Uwavetable* table = current_table_;
    const Uwavetable* pending = pending_table_;
    const uint32_t range_low = range_low_, range_high = range_high_;
    const int table_fade_left = table_fade_left_;
    // Kept aside because the first render can end a table crossfade, and choose_process_routine
    // would then switch sync_inner_ before the second.
    const routine inner = sync_inner_;

    // The old wave is the new one shifted by the distance stored at the reset.
    phase_ = phase + sync_phase_offset_;
    call(inner, offset, m);
    std::memcpy(old_out, out_ + offset, sizeof(float) * static_cast<size_t>(m));

    phase_ = phase;
    pm_offset_ = pm_offset;
    current_table_ = table;
    table_data_ = table->data;
    pending_table_ = pending;
    range_low_ = range_low;
    range_high_ = range_high;
    table_fade_left_ = table_fade_left;
    call(inner, offset, m);

    // With 4 samples left the old wave's share runs 0.8, 0.6, 0.4, 0.2.
    float x = static_cast<float>(sync_fade_left_) * 0.25f;
    float* out = out_ + offset;
    for (int i = 0; i < m; ++i) {
        x -= 0.2f;
        out[i] = (1.0f - x) * out[i] + x * old_out[i];
    }
    sync_fade_left_ -= m;
    if (count > m) call(sync_inner_, offset + m, count - m);
}

// --- noise -------------------------------------------------------------------

void ug_oscillator2::process_white_noise(int offset, int count) {
    uint32_t state = noise_state_ ? noise_state_->data[0] : 0;
    float* out = out_ + offset;
    for (int i = 0; i < count; ++i) {
        // The generator relies on the multiplication wrapping modulo 2^32. From state 0 the next
        // state is 0x3C6EF35F, whose low 23 bits give 1.867 and so a sample of about 0.367.
        state = state * 1664525u + 1013904223u;
        // 1.0 to 2.0 from the low 23 bits as mantissa, moved to -0.5..0.5.
        const uint32_t bits = 0x3F800000u | (state & 0x7FFFFFu);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        out[i] = v - 1.5f;
    }
    if (noise_state_) noise_state_->data[0] = state;
}

void ug_oscillator2::process_pink_noise(int offset, int count) {
    // The white noise is filtered in place, so it has to be written first. Six one-pole lowpasses
    // run side by side and are summed; b0 keeps 0.997 of itself per sample and forgets slowly, b5
    // keeps 0.25 and forgets fast. Their states stay in pink_, so blocks join without a jump.
    process_white_noise(offset, count);
    float* out = out_ + offset;
    float b0 = pink_[0], b1 = pink_[1], b2 = pink_[2], b3 = pink_[3], b4 = pink_[4], b5 = pink_[5];
    for (int i = 0; i < count; ++i) {
        const float w = out[i];
        b0 = 0.997f * b0 + 0.029591f * w;
        b1 = 0.985f * b1 + 0.032534f * w;
        b2 = 0.95f * b2 + 0.048056f * w;
        b3 = 0.85f * b3 + 0.090579f * w;
        b4 = 0.62f * b4 + 0.10899f * w;
        b5 = 0.25f * b5 + 0.255784f * w;
        out[i] = b0 + b1 + b2 + b3 + b4 + b5;
    }
    pink_[0] = b0;
    pink_[1] = b1;
    pink_[2] = b2;
    pink_[3] = b3;
    pink_[4] = b4;
    pink_[5] = b5;
}
