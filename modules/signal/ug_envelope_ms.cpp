/*
 * Plays an envelope from an array of segment records, or from a one-record array until one is
 * handed over. load_segments, run at open and on the reload command, settles which array is read
 * and where it sustains and ends. start_segment then turns the current segment into a rate, a
 * target and a ramp or hold routine, and announces the output's state. Both work on segment
 * numbers shared with the base class, which must fit the array before a segment starts.
 */
#include "modules/signal/ug_envelope_ms.h"

#include "engine/connector.h"
#include "engine/dsp_document_module.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {
// Played until the editor hands over an array: rest at 0.
const env_segment resting_array[] = {{0.0f, 10.0f, ENV_SEG_LAST}};
} // namespace

ug_envelope_ms::ug_envelope_ms() : segments_(resting_array), record_count_(1) {
    set_segment_routine(&ug_envelope_ms::seg_static);
}

ug_envelope_ms::~ug_envelope_ms() {
    env_segment_list::release(held_element_);
}

ug_base* ug_envelope_ms::create_instance() {
    return new (std::nothrow) ug_envelope_ms;
}

void ug_envelope_ms::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    list_gate_pin(pins);
    list_overall_pin(pins);
    list_signal_out_pin(pins);
    pins.bool_param("Ignore Program Change", &ignore_program_change_flag())
        .default_text("0")
        .hint("Prevents this control responding to patch changes from 'Patch Select' module");
}

void ug_envelope_ms::open() {
    // A voice clone runs right after its voice-0 module.
    if (ug_base* original = get_original(); original != this) sort_number = original->sort_number - 1;
    ug_envelope_base::open();
    rate = 0.0f;
    current_segment = -1;
    load_segments();
    // end_segment is known only after load_segments: with the last record at index 2 this gives 3.
    // The rate of 0 set above makes start_segment hold instead of ramp.
    current_segment = static_cast<int16_t>(end_segment + 1); // resting past the end
    start_segment();
}

void ug_envelope_ms::load_segments() {
    dsp_document_module* doc = get_document_module();
    env_segment_list* list = doc ? doc->GetEnvelopeSegments() : nullptr;
    if (ug_env_seg_pointer* fresh = list ? list->take_newest() : nullptr) {
        // segments_ points into the held element, so the two are replaced together. Without a
        // fresh array the old one stays in use.
        env_segment_list::release(held_element_);
        held_element_ = fresh;
        segments_ = fresh->segments.get();
        record_count_ = fresh->segment_count;
    }
    // Segment numbers are 16-bit.
    const int n = std::min<int32_t>(record_count_, INT16_MAX - 1);
    int sustain = -1;
    int end = n - 1;
    for (int i = 0; i < n; ++i) {
        if (segments_[i].kind == ENV_SEG_LAST) {
            end = i;
            break;
        }
        if (segments_[i].kind == ENV_SEG_SUSTAIN) sustain = i;
    }
    // Kinds in the order sustain, sustain, last give end 2 and sustain 1; without a sustain record
    // both are 2. n is at most 32766, so end + 1 still fits in 16 bits.
    end_segment = static_cast<int16_t>(end);
    sustain_segment = static_cast<int16_t>(sustain < 0 ? end : sustain);
    segment_count = static_cast<int16_t>(end + 1);
}

void ug_envelope_ms::forget_segments() {
    // The end and sustain numbers stay those of the old array until load_segments runs again, so
    // no segment may start before that.
    env_segment_list::release(held_element_);
    held_element_ = nullptr;
    segments_ = resting_array;
    record_count_ = 1;
}

void ug_envelope_ms::on_command(int32_t command, int32_t argument) {
    if (command != reload_command) {
        ug_envelope_base::on_command(command, argument);
        return;
    }
    reactivate();
    load_segments();
    if (current_segment > end_segment) current_segment = end_segment;
    if (current_segment == sustain_segment && current_segment >= 0 &&
        target != segments_[current_segment].level) {
        // Only being nonzero matters here: it keeps start_segment out of its hold branch, and the
        // segment's own rate replaces it there.
        rate = 1.0f;
        choose_driver();
    }
    if (current_segment < end_segment || level != 0.0f) start_segment();
}

void ug_envelope_ms::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const UPlug* p = c ? c->destination : nullptr;
    if (p && gate_index >= 0 && p == get_plug(gate_index)) {
        if (s == ST_RUN) {
            use_gate_driver();
        } else {
            use_plain_driver();
            on_gate_change(gate_present());
        }
    }
    start_segment();
}

void ug_envelope_ms::start_segment() {
    // Every start picks the driver, so a resting envelope put to sleep runs
    // again when an input changes.
    choose_driver();
    if (rate == 0.0f) {
        if (overall_streams()) {
            set_segment_routine(&ug_envelope_ms::seg_hold_overall);
            transmit(ST_RUN);
        } else {
            // The Overall Level as it is now, announced, so a change of it
            // during a hold reaches the output.
            overall_value = overall_present();
            set_segment_routine(&ug_envelope_ms::seg_static);
            reset_sleep_countdown();
            transmit(ST_STATIC);
        }
        return;
    }
    if (overall_streams())
        set_segment_routine(&ug_envelope_ms::seg_linear_overall);
    else
        set_segment_routine(&ug_envelope_ms::seg_linear);
    // current_segment may be -1 or one past the end, so it is clamped before it indexes the
    // records. A record rate of 10 at 44100 Hz becomes about 0.000227 per sample.
    const int cur = std::clamp<int>(current_segment, 0, end_segment);
    rate = segments_[cur].rate / sample_rate();
    target = segments_[cur].level;
    if (hard_stopping) {
        // A hard stop overrides the record. With the rate proportional to the level, the fall to 0
        // takes the same time from a high level as from a low one.
        target = 0.0f;
        rate = level * hard_stop_fraction;
    }
    prepare_counted_ramp();
    transmit(ST_RUN);
}
