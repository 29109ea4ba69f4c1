#pragma once
// ug_drum_trigger ("Drum Trigger"): a note source that plays General MIDI
// percussion notes on fixed drum outputs, a trigger and a velocity per drum.
// Every drum whose outputs are wired inside the container gets a voice of
// its own (the drum layout of the voice list), so one container holds a
// whole kit whose drums sound independently; a drum left unwired starts
// nothing.
//
// A note is first reduced to a key: a "User n Note #" gives key n - 1, then
// 36, 40, 41/43, 44/46, 48 and 57 fold onto 35, 38, 45, 42, 47 and 49;
// other notes below 58 are their own key and notes from 58 up have none.
// Keys 0 to 3 are the user drums, so notes 0 to 3 fire them too.
//
// A trigger falls to 0 at the note-on, rises to 1.0 three samples later and
// falls again at the note-off, but never sooner than 20 ms after the
// note-on; a fall that would cut a newer strike of the same drum short is
// dropped. Notes 42, 44 and 46 also set "Hi Hat Decay" from the "Close",
// "Pedal" and "Open HH Decay" inputs, so one hi-hat voice can sound closed,
// pedal or open.
//
// Engine's thread, except construction and the pin list.

#include "engine/smart_output.h"
#include "modules/midi/ug_notesource.h"

#include <array>
#include <cstdint>

class USampBlock;

class ug_drum_trigger : public ug_notesource {
public:
    static constexpr int slot_count = 15;
    static constexpr int key_count = 58;
    static constexpr int user_count = 4;
    static constexpr int min_trigger_ms = 20;
    static constexpr uint32_t trigger_delay = 3;

    enum pin : int {
        pn_midi_in,
        pn_channel,
        pn_open_hh_decay,
        pn_pedal_hh_decay,
        pn_close_hh_decay,
        pn_kick_trig,
        pn_kick_vel,
        pn_snare_trig,
        pn_snare_vel,
        pn_hi_hat_trig,
        pn_hi_hat_vel,
        pn_hi_hat_decay,
        pn_cow_bell_trig,
        pn_cow_bell_vel,
        pn_tom1_trig,
        pn_tom1_vel,
        pn_tom2_trig,
        pn_tom2_vel,
        pn_tom3_trig,
        pn_tom3_vel,
        pn_clap_trig,
        pn_clap_vel,
        pn_crash_trig,
        pn_crash_vel,
        pn_tamb_trig,
        pn_tamb_vel,
        pn_ride_trig,
        pn_ride_vel,
        pn_user1_trig,
        pn_user1_vel,
        pn_user2_trig,
        pn_user2_vel,
        pn_user1_note,
        pn_user2_note,
        pn_user3_note,
        pn_user4_note,
        pn_user3_trig,
        pn_user3_vel,
        pn_user4_trig,
        pn_user4_vel,
    };
    // Slots in their order: Kick, Snare, Hi Hat, Cow Bell, Tom1, Tom2, Tom3,
    // Clap, Crash, Tamb, Ride, User1 to User4.
    enum slot : int {
        kick,
        snare,
        hi_hat,
        cow_bell,
        tom1,
        tom2,
        tom3,
        clap,
        crash,
        tamb,
        ride,
        user1,
        user2,
        user3,
        user4
    };

    ug_drum_trigger();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

    // The drum layout: each drum whose outputs feed a module of the
    // container stamps that chain with the drum's voice, 1, 2, ... in slot
    // order.
    bool allocates_voices_per_note() override { return false; }
    void assign_voice_numbers() override;

    void open() override;
    void wake() override;
    void handle_event(ug_event* e) override;

    void on_midi(uint32_t time, uint32_t message) override;
    void note_on(int16_t channel, int16_t note, int16_t velocity) override;
    void note_off(int16_t channel, int16_t note, int16_t velocity) override;
    void process_block(int offset, int count) override;

    // The key of a MIDI note, -1 for none.
    int key_of(int note) const;
    // The slot's voice, -1 while the drum is unwired.
    int voice_of(int slot) const { return slots_[static_cast<size_t>(slot)].voice; }
    float hi_hat_decay() const { return decay_; }

    // "User1 Note #" to "User4 Note #".
    std::array<int16_t, user_count> user_notes{62, 64, 70, 37};

private:
    struct drum {
        int key = -1;
        int voice = -1;
        UPlug* trigger = nullptr;
        USampBlock* trigger_block = nullptr;
        smart_output velocity{smart_output::ramp_linear, 4};
        float level = 0.0f;
        uint32_t started = 0;
    };
    // The slot's trigger to level at the clock.
    void set_trigger(int slot, float level);
    bool drum_busy(const drum& d) const;

    std::array<drum, slot_count> slots_{};
    std::array<int, key_count> key_slot_{};
    float decay_ = 0.0f;
    int decay_countdown_ = 0;
    USampBlock* decay_block_ = nullptr;
    int min_trigger_ = 0;
};
