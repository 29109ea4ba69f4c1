/*
 * Turns crossings of 0 V at the gate into note-on and note-off words. on_plug_state_change picks
 * the path: a streaming gate is scanned by process_edges, a still one is tested once before the
 * module sleeps. Both lead to check_edge, which compares the gate with high_ and sends at the
 * clock.
 */
#include "modules/midi/ug_cv_midi.h"

#include "engine/connector.h"

#include <cmath>
#include <new>

ug_base* ug_cv_midi::create_instance() {
    return new (std::nothrow) ug_cv_midi;
}

void ug_cv_midi::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Gate", &gate_)
        .default_text("0")
        .flags(IO_AUDIO_INPUT)
        .hint("Triggers the Note on message");
    pins.audio_in("Pitch").default_text("5").flags(IO_AUDIO_INPUT).hint("Sets the note pitch");
    pins.audio_in("Velocity").default_text("5").flags(IO_AUDIO_INPUT).hint("Sets the note velocity");
    pins.enum_in("Channel", &channel_)
        .default_text("0")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.midi_out("MIDI Out", &midi_out_);
    pins.enum_param("Freq Scale", &scale_)
        .default_text("0")
        .list("1 Volt/Octave, 1 Volt/kHz ")
        .hint("Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

void ug_cv_midi::open() {
    set_process(&ug_base::process_sleep);
    ug_base::open();
}

int ug_cv_midi::note_of(float pitch, int16_t scale) {
    const float volts = pitch * 10.0f;
    float note = 0.0f;
    if (scale == volts_per_khz) {
        // log2 of 0 Hz or less has no value: no note.
        if (!(volts > 0.0f)) return 0;
        // 0.44 V stands for 440 Hz and gives 69; a pitch between two notes takes the lower one.
        note = 12.0f * std::log2(volts * 1000.0f / 440.0f) + 69.0f;
    } else {
        // 5 V gives 69.5, cut to 69: the extra half turns the truncation below into rounding to
        // the nearest semitone.
        note = (volts - 5.0f) * 12.0f + 69.5f;
    }
    if (!(note > 0.0f)) return 0; // below the range, or not a number
    return note >= 127.0f ? 127 : static_cast<int>(note);
}

int ug_cv_midi::velocity_of(float velocity) {
    const float v = velocity * 127.0f;
    // The negated test also catches NaN. The floor is 1 because MIDI reads a note-on with velocity
    // 0 as a note-off.
    if (!(v >= 1.0f)) return 1;
    return v >= 127.0f ? 127 : static_cast<int>(v);
}

void ug_cv_midi::on_plug_state_change(uint32_t, connector* c, state_type s) {
    if (!c || c->destination != get_plug(pn_gate)) return;
    reactivate();
    if (s == ST_RUN) {
        set_process(&ug_cv_midi::process_edges);
        return;
    }
    check_edge(get_plug(pn_gate)->GetSampleValue());
    set_process(&ug_base::process_sleep);
}

void ug_cv_midi::process_edges(int offset, int count) {
    // check_edge and send take their time from clock, so it moves to each edge and is put back
    // after the loop; an edge at i = 10 goes out at start + 10.
    const uint32_t start = clock;
    for (int i = 0; i < count; ++i) {
        const float g = gate_[offset + i];
        if ((g > 0.0f) == high_) continue;
        // Pitch and velocity are read at the edge's sample.
        clock = start + static_cast<uint32_t>(i);
        check_edge(g);
    }
    clock = start;
}

void ug_cv_midi::check_edge(float gate) {
    const bool high = gate > 0.0f;
    if (high == high_) return;
    high_ = high;
    const uint32_t channel = channel_ < 0 ? 0u : static_cast<uint32_t>(channel_) & 0x0F;
    if (high) {
        const int velocity = velocity_of(get_plug(pn_velocity)->GetSampleValue());
        // Kept for the note-off, which must name the same note even if the pitch has moved
        // meanwhile.
        last_note_ = note_of(get_plug(pn_pitch)->GetSampleValue(), scale_);
        // Status is the low byte, then note, then velocity: note 69 with velocity 63 on channel 0
        // is 0x3F4590.
        send(0x90u | channel | static_cast<uint32_t>(last_note_) << 8 |
             static_cast<uint32_t>(velocity) << 16);
    } else {
        send(0x80u | channel | static_cast<uint32_t>(last_note_) << 8 | 64u << 16);
    }
}

void ug_cv_midi::send(uint32_t word) {
    midi_record r;
    r.timestamp = clock;
    r.message = static_cast<int32_t>(word);
    midi_out_.send(r);
}
