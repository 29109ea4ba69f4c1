#pragma once
// ug_patch_sel: the DSP side of "Patch Select", which ties its container's
// program to MIDI program changes.
//   - The UI side selects a program (command 5, the program as argument):
//     the module sends it as a MIDI program change on "MIDI Out" and as a
//     program-change event to the modules of every open voice of its
//     container.
//   - A program change on "MIDI In" (on its channel) selects that program
//     the same way and asks the UI side to refresh, which then selects it in
//     the document container. A program equal to the current one, or not
//     below the engine's program count, is ignored.
//
// Threads: the engine's thread. The current program and the number of
// commands handled are atomics that the UI side's refresh reads; only the
// build thread sets the program before the engine starts.

#include "modules/midi/ug_midi_device.h"

#include <atomic>
#include <cstdint>

class ug_patch_sel : public ug_midi_device {
public:
    // Pin (and plug) order, as stored patches rely on it.
    enum pin : int {
        pn_channel,
        pn_midi_in,
        pn_midi_out,
    };
    // The UI side's command: select the program given as argument.
    static constexpr int32_t CMD_SELECT_PROGRAM = 5;

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void on_command(int32_t command, int32_t argument) override;
    void on_midi(uint32_t time, uint32_t message) override;

    // Build thread, before the engine starts: the container's program.
    void set_current_program(int program);
    // Any thread.
    int get_current_program() const { return current_.load(std::memory_order_acquire); }
    // How many selections the UI side sent have been handled (any thread).
    uint32_t get_selections_handled() const { return selections_.load(std::memory_order_acquire); }

private:
    // Only while open: the program change out of "MIDI Out", then to the
    // voices.
    void send_program();

    midi_output midi_out_;
    std::atomic<uint16_t> current_{0};
    std::atomic<uint32_t> selections_{0};
};
