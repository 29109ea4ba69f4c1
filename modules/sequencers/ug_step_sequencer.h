#pragma once
// ug_step_sequencer: the engine side of the pattern sequencers ("Drum
// Sequencer", "Step Sequencer"). At every bar start it takes the newest
// copy of its document's patterns (pattern_snapshot.h), copies the bar to
// play into one of two bar buffers and plays it on "MIDI Out" at 24 ticks
// per quarter note: from its own clock at the document's tempo (Internal),
// or on MIDI clocks arriving on "MIDI In". It passes the clock on, follows
// Start, Stop and Continue in MIDI In sync, transposes played notes by the
// last note received (60 plays as written), and drives the document's beat
// lamp and song position through refresh requests.
//
// Engine's thread, except construction, the pin list, SetTempo and the
// display getters.

#include "engine/midi_io.h"
#include "engine/pattern_snapshot.h"
#include "engine/ug_control.h"

#include <atomic>
#include <cstdint>
#include <vector>

// One played bar: its events, its length in ticks and the pattern it was
// filled from (-99: none). The event list is sized when the module opens and
// never grows after.
struct MidiBar {
    std::vector<MidiEvent> events;
    int32_t length = 0;
    int32_t pattern = -99;
};

// A play position in a bar: the next event to fire and the ticks counted
// since the last fired (or the bar start).
struct bar_cursor {
    const MidiBar* bar = nullptr;
    size_t next = 0;
    int32_t count = 0;
    bool has_next() const { return bar && next < bar->events.size(); }
};

class ug_step_sequencer : public ug_control {
public:
    enum pin : int { pn_channel, pn_midi_in, pn_ignore_program_change, pn_midi_out, pn_clock_sync };
    enum clock_sync : int16_t { internal_clock, midi_in_clock };
    static constexpr int not_sounding = 9999;
    static constexpr int beat_lit = 100;

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void handle_event(ug_event* e) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void restore_value(int32_t, bool) override {}

    // UI thread: the tempo, 1 to 300 beats per minute (anything not above 1,
    // not a number included, plays as 1); taken at the next tick.
    void SetTempo(double bpm);
    // UI thread, after a refresh: the beat lamp (100 lit, 0 dark) and the
    // song entry playing.
    int beat_value() const { return beat_value_.load(std::memory_order_relaxed); }
    int song_position() const { return song_position_.load(std::memory_order_relaxed); }
    float tick_period() const { return tick_period_.load(std::memory_order_relaxed); }
    int tick_counter() const { return tick_counter_; }

private:
    void on_midi(uint32_t message);
    void on_tick();
    void internal_tick();
    void load_next_bar();
    void fill_bar(MidiBar& bar, int32_t pattern);
    void walk(bar_cursor& c);
    void send_pattern_message(uint32_t message);
    void rewind();
    void all_notes_off();
    void send(uint32_t message);
    uint32_t channel_bits() const { return channel_ < 0 ? 0u : static_cast<uint32_t>(channel_) & 0x0F; }
    void set_period(double bpm);

    midi_input midi_in_;
    midi_output midi_out_;
    int16_t channel_ = -1;
    int16_t sync_ = internal_clock;

    pattern_snapshot_exchange* snapshots_ = nullptr;
    const pattern_snapshot* snapshot_ = nullptr;
    uint64_t seen_takes_ = 0; // the exchange's takes when snapshot_ was set
    MidiBar bars_[2];
    MidiBar* current_bar_ = &bars_[0];
    bar_cursor cursors_[2];
    bar_cursor* active_cursor_ = &cursors_[0];
    size_t bar_capacity_ = 0;

    bool running_ = false;
    bool first_bar_ = true;
    bool song_ended_ = false;
    int song_pos_ = 0;
    int tick_counter_ = 0;
    float tick_fraction_ = 0.0f;
    int transpose_ = 0;
    int note_table_[128];

    std::atomic<int> beat_value_{0};
    std::atomic<int> song_position_{0};
    std::atomic<float> tick_period_{44100.0f / 48.0f};
};
