#pragma once
// ug_midi_keyboard: the DSP side of the on-screen keyboard ("KeyBoard").
// The panel sends key presses and releases as commands through the
// UI-to-DSP queue; the module sends them as MIDI notes on "MIDI Out" at the
// start of its next pass, all of one pass at one time, in order of arrival.
//   - command 3, key n: note-on of n on "Channel", velocity 90;
//   - command 4, key n: note-off of n, velocity 64.
//
// The pending words sit in a fixed ring made at construction, so nothing
// allocates on the audio thread; a word finding it full is dropped (the
// user is told once).
//
// Engine's thread, except construction and the pin list.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <array>
#include <cstdint>
#include <memory>

class ug_midi_keyboard : public ug_base {
public:
    static constexpr int32_t CMD_KEY_DOWN = 3;
    static constexpr int32_t CMD_KEY_UP = 4;
    static constexpr int ring_capacity = 1024;
    static constexpr int key_velocity = 90;
    static constexpr int release_velocity = 64;

    enum pin : int { pn_channel, pn_midi_out };

    ug_midi_keyboard();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void on_command(int32_t command, int32_t argument) override;

    int pending() const { return count_; }
    uint32_t dropped() const { return dropped_; }

private:
    void queue_word(uint32_t word);
    // Sends every pending word at the clock, then waits for the next command.
    void process_send(int offset, int count);

    midi_output midi_out_;
    int16_t channel_ = 0;
    std::unique_ptr<std::array<uint32_t, ring_capacity>> ring_;
    int first_ = 0;
    int count_ = 0;
    uint32_t dropped_ = 0;
};
