/*
 * Moves an envelope's level through its segments and writes level times Overall Level to the
 * output. The installed driver, plain or gate-scanning, hands stretches of the slice to produce,
 * which calls the current segment routine until the stretch is full. A finished segment goes to
 * on_segment_end, which picks the next one or a hold and calls the subclass's start_segment to
 * install a new routine; gate edges and hard stops take the same path after setting
 * current_segment to the one before. Routines advance the shared clock as they write, so states
 * sent midway carry their sample's time, and the drivers restore it afterwards.
 */
#include "modules/signal/ug_envelope_base.h"

#include "engine/QvAudioMaster.h"
#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "engine/voice_links.h"
#include "modules/signal/finite_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

ug_envelope_base::ug_envelope_base() {
    set_process(&ug_envelope_base::process_plain);
}

float ug_envelope_base::rate_step(float x, float sample_rate) {
    // For x = 0.5 the exponent is about -1.67, so a full-scale change takes 0.315 s and the step
    // at 44100 Hz is about 0.000072.
    const float exponent = (x * 10.0f * 12000.0f * 0.1f - 8000.0f) * (1.0f / 1200.0f);
    const float step = 1.0f / (std::exp2(exponent) * sample_rate);
    // A time beyond a float's range still moves: a zero step would read as
    // a hold. A rate that is not a number is the slowest one.
    const float slowest = std::numeric_limits<float>::min();
    return step > slowest ? step : slowest;
}

int32_t ug_envelope_base::counted_samples(float quotient) {
    if (std::isnan(quotient)) return 1;
    // This is the largest float below 2^31; converting a larger one to int32_t would be undefined.
    if (quotient >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    return std::max(static_cast<int32_t>(quotient), int32_t{1});
}

void ug_envelope_base::list_gate_pin(pin_list& pins) {
    pins.audio_in("Gate").default_text("1").hint("Triggers the Attack phase when greater then 0 V ");
}

void ug_envelope_base::list_overall_pin(pin_list& pins) {
    pins.audio_in("Overall Level")
        .default_text("10")
        .hint("Controls the overall output level.  Handy for adding Velocity sensitivity");
}

void ug_envelope_base::list_signal_out_pin(pin_list& pins) {
    pins.audio_out("Signal Out").default_text("0");
}

// --- events and life cycle ---------------------------------------------------

void ug_envelope_base::handle_event(ug_event* e) {
    if (e->kind == UET_HARD_STOP) {
        hard_stop();
        return;
    }
    ug_control::handle_event(e);
}

void ug_envelope_base::open() {
    ug_control::open();
    // Needed before start_segment below, whose rate_step divides by it.
    fs_ = static_cast<float>(get_engine()->GetSampleRate());
    register_for_hard_stops();
    rate = 0.0f;
    current_segment = static_cast<int16_t>(last_segment());
    find_named_plugs();
    auto buffer_of = [this](int i) {
        // A plug that was not found passes null and gets the silent block, so the routines index
        // their buffers without testing them.
        return silence_.or_silence(i >= 0 ? get_plug(i)->GetSamplePtr() : nullptr, *this);
    };
    out_buffer = buffer_of(signal_out_index);
    overall_buffer = buffer_of(overall_index);
    gate_buffer = buffer_of(gate_index);
    reset_sleep_countdown();
    start_segment();
}

void ug_envelope_base::find_named_plugs() {
    if (named_plugs_found_) return;
    const char* const names[] = {"Signal Out", "Gate", "Overall Level"};
    UPlug* found[3];
    get_plugs_by_name(names, found, 3);
    auto index_of = [](const UPlug* p) { return p ? p->GetIndex() : -1; };
    signal_out_index = index_of(found[0]);
    gate_index = index_of(found[1]);
    overall_index = index_of(found[2]);
    named_plugs_found_ = true;
}

ug_base* ug_envelope_base::clone(clone_lookup& lookup) {
    // Looked up before copying, so the indices are valid even if this module has not been opened
    // yet.
    find_named_plugs();
    ug_base* c = ug_control::clone(lookup);
    // Made by this module's own create_instance: an envelope of its class.
    if (auto* e = static_cast<ug_envelope_base*>(c)) {
        e->signal_out_index = signal_out_index;
        e->gate_index = gate_index;
        e->overall_index = overall_index;
        e->named_plugs_found_ = true;
    }
    return c;
}

void ug_envelope_base::register_for_hard_stops() {
    // Voice 1 and single-voice containers too: every envelope of a voice
    // that has a note source, once.
    if (registered_) return;
    ug_container* c = get_parent_container();
    if (!c || voice_number < 0 || voice_number >= c->voice_count()) return;
    // Without a note source registered_ stays false, so a later open tries again.
    if (voice_note_source* source = voice_note_source::of(c->GetVoice(voice_number)->note_source)) {
        source->add_envelope(this);
        registered_ = true;
    }
}

void ug_envelope_base::wake() {
    ug_control::wake();
    // All three are set before start_segment, which takes rate 0 at the last segment as rest and
    // so announces a static output.
    level = 0.0f;
    rate = 0.0f;
    current_segment = static_cast<int16_t>(last_segment());
    reactivate();
    start_segment();
}

// --- helpers -----------------------------------------------------------------

void ug_envelope_base::choose_driver() {
    if (gate_streams())
        use_gate_driver();
    else
        use_plain_driver();
}

void ug_envelope_base::use_gate_driver() {
    set_process(&ug_envelope_base::process_gate);
}

void ug_envelope_base::use_plain_driver() {
    set_process(&ug_envelope_base::process_plain);
}

bool ug_envelope_base::gate_driver_in_use() const {
    return get_process() == static_cast<process_routine>(&ug_envelope_base::process_gate);
}

bool ug_envelope_base::gate_streams() const {
    return gate_index >= 0 && get_plug(gate_index)->state == ST_RUN;
}

bool ug_envelope_base::overall_streams() const {
    return overall_index >= 0 && get_plug(overall_index)->state == ST_RUN;
}

float ug_envelope_base::gate_present() const {
    return gate_index >= 0 ? get_plug(gate_index)->GetSampleValue() : 0.0f;
}

float ug_envelope_base::overall_present() const {
    return overall_index >= 0 ? finite_values::or_zero(get_plug(overall_index)->GetSampleValue()) : 0.0f;
}

float ug_envelope_base::sample_rate() const {
    return fs_;
}

int ug_envelope_base::last_segment() const {
    // With 8 segments an end_segment of 9 gives 7 and -1 gives 0. The inner max keeps the bounds
    // of clamp in order when segment_count is 0.
    return std::clamp<int>(end_segment, 0, std::max<int>(segment_count - 1, 0));
}

void ug_envelope_base::transmit(state_type s) {
    if (signal_out_index >= 0) get_plug(signal_out_index)->TransmitState(clock, s);
}

void ug_envelope_base::prepare_counted_ramp() {
    // From level 0.25 to 0.75 with a step of 0.125 this gives 4 samples; at an overall value of
    // 0.5 the output starts from 0.125 and steps by 0.0625. The count is cut to a whole number,
    // and the ramp's last sample makes up the remainder.
    rate = std::copysign(rate, target - level);
    samples_left = counted_samples((target - level) / rate);
    overall_value = overall_present();
    out_step = overall_value * rate;
    out_value = overall_value * level;
}

// --- segment logic -----------------------------------------------------------

void ug_envelope_base::on_segment_end() {
    rate = 0.0f;
    const int end = last_segment();
    if (current_segment < end) {
        // The sustain segment is left only when the gate is low or a hard stop is running;
        // otherwise rate stays 0 and start_segment turns the same segment into a hold.
        if (!is_sustain(current_segment) || !(gate_present() > 0.0f) || hard_stopping) {
            ++current_segment;
            rate = 1.0f;
        }
    } else {
        hard_stopping = 0;
    }
    if (!gate_streams()) use_plain_driver();
    start_segment();
}

void ug_envelope_base::on_gate_change(float value) {
    const uint8_t on = value > 0.0f ? 1 : 0;
    // Only edges count. After a hard stop a gate that is still high does not restart the envelope:
    // it has to fall and rise again.
    if (on == gate_state) return;
    gate_state = on;
    if (on) {
        if (!released) return;
        hard_stopping = 0;
        released = 0;
        // on_segment_end steps to the following segment, so -1 leads to 0; -1 is never the sustain
        // segment.
        current_segment = -1;
        on_segment_end(); // segment 0 from the present level
        return;
    }
    if (released) return;
    released = 1;
    const int end = last_segment();
    // A release during a hold goes on to the segment after the sustain; from elsewhere it jumps to
    // the end segment. With sustain 2 and end 4, a release in segment 2 plays 3 and then 4, while
    // one in segment 0 goes straight to 4.
    if (!is_sustain(current_segment) || sustain_segment >= end)
        current_segment = static_cast<int16_t>(end - 1);
    on_segment_end();
}

void ug_envelope_base::hard_stop() {
    released = 1;
    const int end = last_segment();
    // An envelope already silent at the end segment is left alone; one still ramping down there
    // gets the faster fade.
    if (current_segment < end || level != 0.0f) {
        current_segment = static_cast<int16_t>(end - 1);
        hard_stopping = 1;
        on_segment_end();
    }
}

// --- drivers -----------------------------------------------------------------

void ug_envelope_base::produce(int offset, int count) {
    int done = 0;
    do {
        // A routine may return less than asked, even 0, but only once it has called
        // on_segment_end; otherwise this loop would not finish.
        done += (this->*segment_)(offset + done, count - done);
    } while (done < count);
}

void ug_envelope_base::process_plain(int offset, int count) {
    const uint32_t start = clock;
    produce(offset, count);
    clock = start;
}

void ug_envelope_base::process_gate(int offset, int count) {
    const uint32_t start = clock;
    int from = 0;
    for (;;) {
        // Scans to the first sample that disagrees with gate_state. on_gate_change then makes the
        // two agree, so the next scan passes at least that sample and the loop ends.
        int k = from;
        while (k < count && (gate_buffer[offset + k] > 0.0f ? 1 : 0) == gate_state) ++k;
        produce(offset + from, k - from);
        if (k >= count) break;
        on_gate_change(gate_buffer[offset + k]); // that sample belongs to the new state
        from = k;
    }
    clock = start;
}

// --- segment routines ----------------------------------------------------------

int ug_envelope_base::seg_idle(int, int count) {
    // Writes nothing, since seg_static has already filled the buffer with the held value.
    clock += static_cast<uint32_t>(count);
    return count;
}

int ug_envelope_base::seg_static(int offset, int count) {
    std::fill_n(out_buffer + offset, count, overall_value * level);
    clock += static_cast<uint32_t>(count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) {
        set_segment_routine(&ug_envelope_base::seg_idle);
        // A streaming gate keeps the module running, because process_gate has to go on looking for
        // the next edge.
        if (!gate_streams()) set_process(&ug_base::process_sleep);
    }
    return count;
}

int ug_envelope_base::seg_hold_overall(int offset, int count) {
    const float* ov = overall_buffer + offset;
    float* out = out_buffer + offset;
    const float l = level;
    for (int i = 0; i < count; ++i) out[i] = ov[i] * l;
    clock += static_cast<uint32_t>(count);
    return count;
}

int ug_envelope_base::seg_linear(int offset, int count) {
    // The end is handled on the call after the last sample, so the next segment begins one sample
    // later. A call for 0 samples leaves it pending: a gate edge falls on that very sample and
    // decides the next segment instead.
    if (samples_left == 0) {
        if (count > 0) on_segment_end();
        return 0;
    }
    const int n = std::min(count, samples_left);
    samples_left -= n;
    float* out = out_buffer + offset;
    float v = out_value;
    for (int i = 0; i < n; ++i) {
        v += out_step;
        out[i] = v;
    }
    out_value = v;
    // The output is summed on its own, so the level can move by the whole stretch at once.
    level += rate * static_cast<float>(n);
    // Landing exactly on the target removes the rounding error of the sums and the part of a step
    // lost from the count.
    if (samples_left == 0 && n > 0) {
        level = target;
        out_value = target * overall_value;
        out[n - 1] = out_value;
    }
    clock += static_cast<uint32_t>(n);
    return n;
}

int ug_envelope_base::seg_linear_overall(int offset, int count) {
    if (samples_left == 0) {
        if (count > 0) on_segment_end();
        return 0;
    }
    const int n = std::min(count, samples_left);
    samples_left -= n;
    float* out = out_buffer + offset;
    const float* ov = overall_buffer + offset;
    float l = level;
    for (int i = 0; i < n; ++i) {
        // Overall Level differs from sample to sample here, so the level itself is stepped and
        // out_step is not used.
        l += rate;
        out[i] = l * ov[i];
    }
    level = l;
    if (samples_left == 0 && n > 0) {
        level = target;
        out[n - 1] = target * ov[n - 1];
    }
    clock += static_cast<uint32_t>(n);
    return n;
}
