#pragma once
// "MIDI Player": plays every track of a Standard MIDI File at once on "MIDI
// Out", in engine time, with the file's tempo changes (or "Tempo": 10 V is
// 100 bpm), MIDI clock, start and stop, and optionally in a loop. At the end
// of a sequence that does not loop it sends a stop and asks the engine to
// stop half a second later.
//
// The file is read whole when the module opens (the building thread), from
// disk or from the patch's embedded files. Playback runs in function events
// at the samples where a clock or an event is due, nothing per sample; the
// fraction of a sample is carried from one wake-up to the next, so long
// sequences do not drift.

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "modules/files/smf_timing.h"
#include "modules/files/smf_tracks.h"

#include <cstdint>

class ug_midi_player : public ug_base, private smf_sink {
public:
    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_file_name,
        pn_tempo,
        pn_midi_out,
        pn_ignore_tempo,
        pn_loop_mode,
    };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Loads the file; when it loads, playback starts at the module clock.
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Building thread: reads the file of "File Name". False (with its
    // message) when it cannot be found or is no Standard MIDI File.
    bool LoadMidiFile();

    // The tempo in force and the timing it gives (engine's thread).
    double get_bpm() const { return bpm_; }
    const smf_timing& get_timing() const { return timing_; }

private:
    // One wake-up: the clock and the events due at the current tick, a loop
    // or the end of the sequence, and the next wake-up.
    void OnTick();
    void start_playing();
    // Stop message, and the engine's stop half a second later.
    void end_sequence();
    void schedule_next_wake_up();
    // bpm within 10 to 300.
    void SetTempo(double bpm);
    void set_tempo_from_input();
    void send(uint32_t word);

    // smf_sink
    void midi(uint32_t word) override;
    void tempo(uint32_t microseconds_per_quarter) override;

    smf_tracks tracks_;
    smf_timing timing_;
    double bpm_ = 120.0;
    uint32_t current_tick_ = 0;
    uint32_t next_event_tick_ = 0;
    uint32_t next_clock_tick_ = 0;
    uint32_t wake_time_ = 0;    // sample of the current tick
    double carried_ = 0.0;      // fraction of a sample carried between wake-ups
    bool ended_ = false;        // stop sent: the clock alone runs on
    CString file_name_;
    bool ignore_tempo_ = false;
    bool loop_mode_ = false;
    midi_output midi_out_;
};
