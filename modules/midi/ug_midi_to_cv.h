#pragma once
// "Midi to CV": the note source that plays each voice as control voltages:
// "Gate" (10 V from three samples after the note starts), "Pitch" (1 V per
// octave, 5 V at note 69, plus the bend), "Velocity" and "Aftertouch".
//
// The primary instance decodes the MIDI. It keeps the played notes and a
// short history for the mono modes (one voice; a released key returns to
// the lowest, highest or previous held key), and a glide tracker: a note
// pressed while the last accepted one is still held glides from the
// tracker's pitch over "Portamento Time". Each voice's instance then plays
// what its voice gets: gate, velocity, glide (UET_PITCH_GLIDE) and bend,
// which slides to each new value over 1/60 s.
//
// Audio thread, except construction, the pin list and open.

#include "engine/smart_output.h"
#include "modules/midi/ug_notesource.h"

#include <cstdint>

class ug_midi_to_cv : public ug_notesource {
public:
    enum : int16_t { priority_off = 0, priority_low = 1, priority_high = 2, priority_last = 3 };

    ug_midi_to_cv();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_bend_range = pn_notesource_pin_count,
        pn_gate,
        pn_pitch,
        pn_velocity,
        pn_aftertouch,
        pn_mono_mode,
        pn_retrigger,
        pn_portamento_time,
        pn_mono_note_priority
    };

    // The note source's pins, then 2 "Bend Range", 3 "Gate", 4 "Pitch",
    // 5 "Velocity", 6 "Aftertouch", 7 "Mono Mode", 8 "Retrigger",
    // 9 "Portamento Time", 10 "Mono Note Priority".
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    // Its outputs are only written (smart_output and the pitch tracker).
    bool clones_share_unwired_outputs() const override { return true; }
    void wake() override;
    // Adds UET_PITCH_GLIDE (start and target pitch as float bits).
    void handle_event(ug_event* e) override;
    // Primary: "Mono Mode" switched on keeps one held note on voice 0.
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Primary: notes here, the rest to the note source.
    void on_midi(uint32_t time, uint32_t message) override;
    void note_on(int16_t channel, int16_t note, int16_t velocity) override;
    void note_off(int16_t channel, int16_t note, int16_t velocity) override;
    // A note-off, then a hard stop for the voice's envelopes.
    void hard_stop(int16_t channel, int16_t note, int16_t velocity) override;
    void set_aftertouch(float pressure) override;
    void set_pitch_bend(float bend) override;
    void process_block(int buffer_offset, int sample_count) override;

    // Pitch of a note in engine units (1.0 = 10 V).
    static float note_pitch(int note);
    // Glide time in seconds for a "Portamento Time" sample: 2^(volts - 8.667).
    static float portamento_seconds(float v);

    int sounding_note() const { return sounding_; }

private:
    void play_note_on(uint32_t time, int note, int velocity, int channel);
    void play_note_off(uint32_t time, int note, int velocity, int channel);
    void switch_mono_on(uint32_t time);
    void start_glide(float start, float target);
    void apply_gate_level();
    // Moves the primary's glide tracker over count samples; true once it
    // stands still.
    bool advance_tracker(int count);
    float portamento_input() const;
    int lowest_held() const;
    int highest_held() const;
    bool held_below(int note) const;
    bool held_above(int note) const;

    struct note_state {
        uint8_t held = 0;
        uint8_t velocity = 0;
        uint8_t channel = 0;
    };
    note_state notes_[128];
    int8_t history_[16];
    int history_index_ = -1;
    int sounding_ = -1;
    int16_t bend_range_ = 12;
    int16_t last_mono_mode_ = 0;

    // The primary's glide tracker.
    float target_pitch_ = 0.0f;
    float current_pitch_ = 0.0f;
    float tracker_step_ = 0.0f;

    // This voice's pitch: glide + bend.
    float glide_target_ = 0.0f;
    float glide_value_ = 0.0f;
    float glide_step_ = 0.0f;
    float bend_target_ = 0.0f;
    float bend_value_ = 0.0f;
    float bend_step_ = 0.0f;

    float gate_level_ = 0.0f;
    smart_output gate_{smart_output::ramp_jump, 4};
    smart_output velocity_{smart_output::ramp_cubic, 8};
    smart_output aftertouch_{smart_output::ramp_linear, 4};
    float* pitch_ = nullptr;
};
