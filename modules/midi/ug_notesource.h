#pragma once
// ug_notesource: the base of every module that turns MIDI notes into voices
// (MIDI to CV, the drum trigger, the sample players), and the bare
// "Notesource" module type, which allocates voices and makes no signal.
//
// A polyphonic container holds one note source; its voice list makes one
// instance per voice. The instance in voice 0 (the primary) receives the
// MIDI, decodes it and asks the voice list to start, release, sustain and
// steal voices; every instance then receives the events of its own voice
// (note on, note off, hard stop, bend, pressure, suspend) and plays it.
// The per-channel bend and bend range live in one table, the primary's,
// which the clones share.
//
// Envelopes of a voice register with that voice's instance when they open;
// a subclass that hard-stops its voice tells them with
// post_hard_stop_to_envelopes.
//
// Audio thread, except construction and the pin list.

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "engine/voice_links.h"

#include <cstdint>
#include <memory>
#include <vector>

class VoiceList;

class ug_notesource : public ug_base, public voice_note_source {
public:
    static constexpr int channel_count = 16;
    struct channel_controls {
        float bend = 0.0f;       // -1 to +1
        float bend_range = 2.0f; // semitones
    };

    ug_notesource();
    ~ug_notesource() override;

    ug_base* create_instance() override;
    // The clone remembers its primary instance.
    ug_base* clone(clone_lookup& lookup) override;

    // Pin order, as stored patches rely on it; a subclass's own pins follow.
    enum pin : int { pn_midi_in, pn_channel, pn_notesource_pin_count };

    void list_interface(InterfaceObjectArray& pins) override;
    // A clone runs right after its primary (sort number one lower) and
    // shares its table; the primary makes the table.
    void open() override;
    void close() override;
    // Only the primary queues MIDI; clones are wired like it and ignore it.
    void post_midi_event(uint32_t time, int32_t message, UPlug* input) override;
    void handle_event(ug_event* e) override;
    // A new value on "Channel" (primary): every voice is released once and
    // on_channel_changed runs.
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // --- voice_note_source --------------------------------------------------------
    bool allocates_voices_per_note() override { return true; }
    voice_note_source* as_note_source() override { return this; }
    void add_envelope(ug_base* envelope) override { envelopes_.push_back(envelope); }

    // --- what subclasses play ---------------------------------------------------------
    virtual void process_block(int buffer_offset, int sample_count);
    virtual void on_channel_changed();
    // bank 0 to 128 (128: bank 0 on MIDI channel 10).
    virtual void on_bank_select(int channel, int bank);
    virtual void note_off(int16_t channel, int16_t note, int16_t velocity);
    virtual void hard_stop(int16_t channel, int16_t note, int16_t velocity);
    // Stores the held channel and note.
    virtual void note_on(int16_t channel, int16_t note, int16_t velocity);
    // The decoder (primary): notes, pedals, bend range (RPN 0), all notes
    // off, bank, program, pressure and bend. Data bytes are taken as 7 bits.
    virtual void on_midi(uint32_t time, uint32_t message);
    virtual void set_aftertouch(float pressure);
    virtual void set_pitch_bend(float bend);

    // --- state ---------------------------------------------------------------------------
    bool is_primary() const { return !(flags & UGF_CLONE); }
    // The shared table, none while closed.
    const channel_controls* controls(int channel) const;
    bool sustain_down(int channel) const { return sustain_[channel & 0x0F] != 0; }
    int16_t held_channel() const { return held_channel_; }
    int16_t held_note() const { return held_note_; }
    int16_t rpn_number() const { return rpn_; }
    const std::vector<ug_base*>& envelopes() const { return envelopes_; }
    // UET_HARD_STOP at this instance's clock to every registered envelope.
    void post_hard_stop_to_envelopes(int16_t channel, int16_t velocity, int16_t note);

    // Non-zero: every note-on uses voice 0. Subclasses bind a pin to it.
    int16_t mono_mode = 0;
    // Used by MIDI to CV only.
    int16_t mono_note_priority = 0;
    int16_t retrigger = 0;

protected:
    VoiceList* voice_list() const;
    void process_routine(int buffer_offset, int sample_count) { process_block(buffer_offset, sample_count); }

    midi_input midi_in_; // its channel_filter is the "Channel" pin's variable
    int16_t held_channel_ = -1;
    int16_t held_note_ = -1;

private:
    // Queues kind at the primary's clock to every instance holding channel.
    void post_to_channel(int32_t kind, int channel, int32_t value);

    ug_notesource* primary_ = nullptr; // set in clones
    std::shared_ptr<channel_controls[]> table_;
    int16_t data_entry_ = 0;
    int16_t rpn_ = 0; // -1 after an NRPN selection
    uint8_t sustain_[channel_count] = {};
    int32_t last_channel_ = -1;
    std::vector<ug_base*> envelopes_;
};
