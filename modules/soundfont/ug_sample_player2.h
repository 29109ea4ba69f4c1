#pragma once
// "Soundfont Player": a polyphonic SoundFont instrument on all 16 MIDI
// channels. Each voice's instance plays the zone its document's bank gives
// for the note's channel, key and velocity, through a linear
// attack-decay-sustain-release envelope from the zone's volume-envelope
// generators (34, 36, 37, 38). Velocity, attenuation, pan, filters and
// layering have no effect: one zone per note.
//
// Envelope times are held to -12000..8000 timecents and the sustain to
// 0..1000 centibels, so a stage fits the sample clock and the level never
// goes below 0. A voice whose envelope or sample ends gives its voice back
// (VoiceList::ClearVoiceNote) and stops its outputs one call later.
//
// Audio thread, apart from construction, the pin list, open and destruction.

#include "modules/midi/ug_notesource.h"
#include "modules/soundfont/ug_soundfont_user.h"

#include <cstdint>

class soundfont_bank_slot;

class ug_sample_player2 : public ug_notesource, public ug_soundfont_user {
public:
    enum pin : int { pn_midi_in, pn_left, pn_right, pn_bank, pn_patch };
    enum command : int32_t { cmd_apply_selection = 1, cmd_new_bank = 9 };
    enum stage : int { st_attack, st_decay, st_sustain, st_release, st_off };

    ug_sample_player2();
    ~ug_sample_player2() override;
    ug_base* create_instance() override;

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_command(int32_t command, int32_t argument) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void on_program_change(int32_t channel, int32_t program) override;
    void on_bank_select(int channel, int bank) override;
    void on_channel_changed() override;
    void on_midi(uint32_t time, uint32_t message) override;
    void note_on(int16_t channel, int16_t note, int16_t velocity) override;
    void note_off(int16_t channel, int16_t note, int16_t velocity) override;
    void hard_stop(int16_t channel, int16_t note, int16_t velocity) override;
    void set_pitch_bend(float bend) override;
    void set_aftertouch(float) override {}

    // --- state, for tests and tools ------------------------------------------------
    int envelope_stage() const { return stage_; }
    float envelope_level() const { return level_; }
    bool is_playing() const { return zone_ != nullptr; }
    uint32_t increment() const { return increment_; }
    SoundFontBank* bank() const { return bank_; }

    // Envelope time parameter from timecents: (tc + 8000) / 1200, with tc
    // held to -12000..8000.
    static float TimeParameter(int timecents);
    // 10 - centibels / 100, with the centibels held to 0..1000.
    static float SustainParameter(int centibels);

private:
    void TakeBank();
    soundfont_bank_slot* slot() const;
    int selected_channel() const;
    void set_rom_indicator(int value);
    int original_rom_indicator();
    void UpdateIncrement();
    void AdvanceEnvelope(uint32_t now);
    void start_stage(uint32_t now, float target, float time_parameter);
    void EndVoice();
    uint32_t time_at(int offset) const { return clock + static_cast<uint32_t>(offset - block_position()); }

    void process_silence(int offset, int count);
    void process_stopping(int offset, int count);
    template <bool Stereo> void process_play(int offset, int count);
    void zero(int offset, int count);

    int16_t bank_pin_ = 0;
    int16_t patch_pin_ = 0;
    float* left_ = nullptr;
    float* right_ = nullptr;
    int16_t channel_ = 0;
    int16_t key_ = 0;
    float bend_ = 0.0f;
    // The zone's tuning, copied at note-on: the zone list may be rebuilt
    // under a playing voice by another channel's program change.
    int root_ = 69;
    float scale_tuning_ = 100.0f;
    float tune_ = 0.0f; // semitones

    int stage_ = st_off;
    float level_ = 0.0f;
    float slope_ = 0.0f;
    bool timed_ = false; // false: the stage lasts until a note event
    uint32_t change_time_ = 0;
    float attack_ = 0.0f, decay_ = 0.0f, sustain_ = 0.0f, release_ = 0.0f;
};

// "Sample Player obsolete": the note source's pins, "File Name", "Left Out"
// and "Right Out". It allocates voices; its outputs carry nothing.
class ug_sample_player : public ug_notesource {
public:
    enum pin : int { pn_file_name = pn_notesource_pin_count, pn_left, pn_right };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

private:
    CString file_name_;
};
