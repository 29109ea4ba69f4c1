/*
 * Starts envelope segments from their rate and level plugs and picks the routine that can follow
 * those inputs. The centre is start_segment, reached from pin changes here and from the base's
 * segment-end, gate and hard-stop logic: it reads rate as moving (not 0) or holding (0), then
 * installs a driver and a segment routine. Static inputs get the base's counted ramps; streaming
 * ones get the routines here, which test for the crossing sample by sample and hand over through
 * stop_at. The subclasses fill rate_plug and level_plug before calling the base's open, since that
 * already starts a segment.
 */
#include "modules/signal/ug_envelope.h"

#include "engine/connector.h"
#include "modules/signal/finite_values.h"

#include <new>
#include <string>

ug_envelope::ug_envelope() {
    ignore_program_change_flag() = true;
}

void ug_envelope::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const UPlug* p = c ? c->destination : nullptr;
    if (!p) return;
    if (gate_index >= 0 && p == get_plug(gate_index)) {
        // A streaming gate only needs the scanning driver, which finds the edges itself. A gate
        // that goes static is handled as one last edge at its present value.
        if (s == ST_RUN) {
            use_gate_driver();
            return;
        }
        const bool was_scanning = gate_driver_in_use();
        on_gate_change(gate_present());
        // on_gate_change returns early when the value matches gate_state, which would leave the
        // scanning driver installed; the restart picks the plain one, and a held value gets a
        // fresh sleep countdown.
        if (was_scanning) start_segment();
        return;
    }
    // At rest the level is 0, so neither Overall Level nor a rate can alter the output.
    if (rate == 0.0f && current_segment >= last_segment()) return; // resting
    const int cur = current_segment;
    const bool overall = overall_index >= 0 && p == get_plug(overall_index);
    if (overall || (in_segments(cur) && (p == rate_plug[cur] || p == level_plug[cur]))) start_segment();
}

void ug_envelope::start_segment() {
    const int cur = current_segment;
    UPlug* lp = in_segments(cur) ? level_plug[cur] : nullptr;
    UPlug* rp = in_segments(cur) ? rate_plug[cur] : nullptr;
    bool level_streams = false;
    // The end segment goes to 0 even if it has a level plug: with "End Seg" at 4, the "Level 4"
    // pin is not read.
    if (cur == last_segment()) {
        target = 0.0f;
    } else if (lp) {
        target = finite_values::or_zero(lp->GetSampleValue());
        level_streams = lp->state == ST_RUN;
    } else {
        target = in_segments(cur) ? default_level[cur] : 0.0f;
    }
    level_in_ = level_streams ? lp->GetSamplePtr() : nullptr;
    level_streams = level_in_ != nullptr;
    const bool rate_streams = rp && rp->state == ST_RUN && rp->GetSamplePtr();
    rate_in_ = rate_streams ? rp->GetSamplePtr() : nullptr;
    fixed_step_ = rate_step(rp ? rp->GetSampleValue() : 0.0f, sample_rate());
    choose_driver();

    state_type state = ST_RUN;
    // on_segment_end leaves 0 here for a hold or rest, and 1 as a mere mark that the segment
    // moves; counted ramps replace that mark with a real step below.
    if (rate == 0.0f) {
        if (level_streams) {
            set_segment_routine(&ug_envelope::seg_follow);
        } else if (overall_streams() && is_sustain(cur)) {
            set_segment_routine(&ug_envelope::seg_hold_overall);
        } else {
            overall_value = overall_present();
            level = target;
            set_segment_routine(&ug_envelope::seg_static);
            reset_sleep_countdown();
            state = ST_STATIC;
        }
    } else if (level_streams) {
        set_segment_routine(&ug_envelope::seg_rate_level_stream);
    } else {
        bool streaming_rate = false;
        if (rate_streams) {
            set_segment_routine(&ug_envelope::seg_rate_stream);
            streaming_rate = true;
        } else {
            rate = fixed_step_;
            if (overall_streams())
                set_segment_routine(&ug_envelope::seg_linear_overall);
            else
                set_segment_routine(&ug_envelope::seg_linear);
        }
        // Overrides whatever the rate pin chose. The step is a share of the present level, so the
        // fade lasts about as long from any height: level 0.6 falls by 0.04 a sample. From level 0
        // the step is 0 too, and counted_samples turns the resulting 0/0 into one sample.
        if (hard_stopping) {
            target = 0.0f;
            rate = level * hard_stop_fraction;
            if (overall_streams())
                set_segment_routine(&ug_envelope::seg_linear_overall);
            else
                set_segment_routine(&ug_envelope::seg_linear);
            streaming_rate = false;
        }
        if (!streaming_rate) prepare_counted_ramp();
    }
    transmit(state);
}

// --- streaming routines ----------------------------------------------------------

float ug_envelope::step_at(int index) const {
    return rate_in_ ? rate_step(rate_in_[index], sample_rate()) : fixed_step_;
}

// The clock moves by i, not i + 1, so the next segment's state is announced for the crossing
// sample. Returning less than count makes produce call the newly installed routine. Even i = 0
// cannot loop forever: each stop either moves on a segment or ends in a hold or rest that fills
// the slice.
int ug_envelope::stop_at(int offset, int i, float t) {
    target = t;
    level = t;
    out_buffer[offset + i] = t * overall_buffer[offset + i];
    clock += static_cast<uint32_t>(i);
    on_segment_end();
    return i;
}

int ug_envelope::seg_follow(int offset, int count) {
    const float* in = level_in_ + offset;
    const float* ov = overall_buffer + offset;
    float* out = out_buffer + offset;
    for (int i = 0; i < count; ++i) out[i] = in[i] * ov[i];
    // A release ramps from level, so it has to keep up with the input being copied.
    if (count > 0) level = in[count - 1];
    clock += static_cast<uint32_t>(count);
    return count;
}

int ug_envelope::seg_rate_stream(int offset, int count) {
    // A level equal to the target counts as falling and ends on the first sample. Rising from 0.95
    // to 1.0 by 0.03 gives 0.98, then 1.01, which stops at i = 1 with the level set to 1.0.
    const bool rising = target - level > 0.0f;
    const float* ov = overall_buffer + offset;
    float* out = out_buffer + offset;
    for (int i = 0; i < count; ++i) {
        const float step = step_at(offset + i);
        if (rising) {
            level += step;
            if (level >= target) return stop_at(offset, i, target);
        } else {
            level -= step;
            if (level <= target) return stop_at(offset, i, target);
        }
        out[i] = level * ov[i];
    }
    clock += static_cast<uint32_t>(count);
    return count;
}

int ug_envelope::seg_rate_level_stream(int offset, int count) {
    // process_gate asks for 0 samples when the gate changes on a slice's first sample, and the
    // direction test below needs at least one.
    if (count <= 0) return 0;
    const float* in = level_in_ + offset;
    const float* ov = overall_buffer + offset;
    float* out = out_buffer + offset;
    // The direction is settled once per call. If the input later jumps across the level, the
    // comparison holds at once and the level snaps to the input.
    const bool rising = in[0] - level > 0.0f;
    for (int i = 0; i < count; ++i) {
        const float step = step_at(offset + i);
        if (rising) {
            level += step;
            if (level >= in[i]) return stop_at(offset, i, in[i]);
        } else {
            level -= step;
            if (level <= in[i]) return stop_at(offset, i, in[i]);
        }
        out[i] = level * ov[i];
    }
    target = in[count - 1];
    clock += static_cast<uint32_t>(count);
    return count;
}

// --- ADSR --------------------------------------------------------------------------

ug_adsr::ug_adsr() {
    // Attack has no level pin, so its target comes from here; 1.0 is 10 V.
    default_level[0] = 1.0f;
    default_level[2] = 0.0f;
    sustain_segment = 1;
    end_segment = 2;
    segment_count = 3;
}

ug_base* ug_adsr::create_instance() {
    return new (std::nothrow) ug_adsr;
}

namespace {
void audio_in(pin_list& pins, const char* name, const char* def, const char* hint) {
    pins.audio_in(name).default_text(def).hint(hint);
}
} // namespace

void ug_adsr::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_gate_pin(pins);
    audio_in(pins, "Attack", "0", "Controls the rate of the attack, 0 V is quickest, 10 V slowest");
    audio_in(pins, "Decay", "5", "The Decay rate");
    audio_in(pins, "Sustain", "7", "The 'hold' level, while the gate is high (key is down)");
    audio_in(pins, "Release", "4", "The Release rate");
    list_overall_pin(pins);
    list_signal_out_pin(pins);
}

void ug_adsr::open() {
    // Bound before the base's open, whose start_segment call reads these tables.
    rate_plug[0] = get_plug(pn_attack);
    rate_plug[1] = get_plug(pn_decay);
    level_plug[1] = get_plug(pn_sustain);
    rate_plug[2] = get_plug(pn_release);
    ug_envelope::open();
}

// --- 8 stage -----------------------------------------------------------------------

ug_base* ug_8_stage::create_instance() {
    return new (std::nothrow) ug_8_stage;
}

void ug_8_stage::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    static const char* const rate_defaults[max_segments] = {"2", "5", "6", "3", "6", "6", "6", "6"};
    static const char* const level_defaults[max_segments] = {"10", "6", "8", "2", "0", "0", "0", "0"};
    list_gate_pin(pins);
    for (int n = 0; n < max_segments; ++n) {
        const std::string rate_name = "Rate " + std::to_string(n);
        const std::string level_name = "Level " + std::to_string(n);
        audio_in(pins, rate_name.c_str(), rate_defaults[n], "Segment rate ( 0 - fastest, 10 - slowest )");
        audio_in(pins, level_name.c_str(), level_defaults[n], "End level    (0 - 10V)");
    }
    list_overall_pin(pins);
    list_signal_out_pin(pins);
    // None is 10, a number no segment reaches, so the envelope never holds and runs on to the end
    // segment.
    pins.enum_in("Sus Seg", &sustain_segment)
        .default_text("2")
        .list("None=10,0=0,1,2,3,4,5,6,7")
        .hint("Which segment to 'hold' at until key is released");
    pins.enum_in("End Seg", &end_segment)
        .default_text("4")
        .list("range 0,7")
        .hint("Which segment to stop at, subsequent segments are ignored.");
}

void ug_8_stage::open() {
    segment_count = max_segments;
    for (int n = 0; n < max_segments; ++n) {
        // Segment 3, for example, has its rate at pin 7 and its level at pin 8, which relies on
        // the listing loop alternating the two.
        rate_plug[n] = get_plug(pn_rate_0 + 2 * n);
        level_plug[n] = get_plug(pn_level_0 + 2 * n);
    }
    ug_envelope::open();
}
