#pragma once
// A polyphonic container for note-source and voice tests: "synth" holds a
// probe note source whose "Out" streams the voice's level while its note is
// held (and for `tail` samples after the note-off), then goes static at 0;
// a pass-through module carries it out of the container to a monophonic
// capture. Every instance logs the voice events it plays.

#include "tests/engine/container_fixture.h"

#include "modules/midi/ug_notesource.h"

#include <string>
#include <vector>

class probe_note_source : public ug_notesource {
public:
    probe_note_source() { set_process(&probe_note_source::process_routine); }
    ug_base* create_instance() override { return new probe_note_source; }
    // The note source's pins, then 2 "Out".
    void list_interface(InterfaceObjectArray& pins) override;

    void note_on(int16_t channel, int16_t note, int16_t velocity) override;
    void note_off(int16_t channel, int16_t note, int16_t velocity) override;
    void hard_stop(int16_t channel, int16_t note, int16_t velocity) override;
    void set_pitch_bend(float bend) override { log += "b" + std::to_string(bend) + " "; }
    void set_aftertouch(float pressure) override { log += "a" + std::to_string(pressure) + " "; }
    void on_program_change(int32_t channel, int32_t program) override;
    void on_bank_select(int channel, int bank) override;
    void on_channel_changed() override { ++channel_changes; }
    void process_block(int offset, int count) override;

    // "+60@0 " note-on of 60 at 0, "-" note-off, "x" hard stop, "p1:5 "
    // program 5 on channel index 1, "k9:128 " bank.
    std::string log;
    int channel_changes = 0;
    int tail = 0; // samples the output keeps streaming after a note-off

private:
    void fall_silent(uint32_t time);
    float level_ = 0.0f;
    uint32_t stream_until_ = 0;
    bool tail_pending_ = false;
    float* out_ = nullptr;
};

// Copies its input and passes its stream state on.
class pass_through : public ug_base {
public:
    pass_through() { set_process(&pass_through::process_copy); }
    ug_base* create_instance() override { return new pass_through; }
    // 0 "In", 1 "Out".
    void list_interface(InterfaceObjectArray& pins) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

private:
    void process_copy(int offset, int count);
    void process_static(int offset, int count);
    float* in_ = nullptr;
    float* out_ = nullptr;
};

struct voice_rig : container_rig {
    explicit voice_rig(int voices = 2, int sub_block_size = 16);

    // Posts one MIDI word to the primary instance at the engine's time, then
    // runs `after` samples.
    void midi(uint32_t word, int after = 8);
    // Every voice's instance log, voice 0 first.
    std::vector<std::string> logs() const;
    probe_note_source* instance(int voice) const;

    ug_container* synth;
    probe_note_source* source;
    pass_through* pass;
    rig_capture* sink;
};

// MIDI words: status | d1 << 8 | d2 << 16.
constexpr uint32_t midi_word(int status, int d1, int d2) {
    return static_cast<uint32_t>(status | d1 << 8 | d2 << 16);
}
