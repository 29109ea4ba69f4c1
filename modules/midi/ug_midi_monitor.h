#pragma once
// "MIDI Monitor": prints one console line per MIDI message on "MIDI In"
// ("C 1 Note On  ( 60,100)\n"). Sleeps between messages.
//
// Engine's thread, except construction and the pin list.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>

class monitor_line;

class ug_midi_monitor : public ug_base {
public:
    enum pin : int { pn_midi_in, pn_channel };

    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void handle_event(ug_event* e) override;

    // The line printed for a MIDI word, its "\n" included.
    static void format_midi(uint32_t message, monitor_line& line);

private:
    midi_input midi_in_; // its channel_filter is the "Channel" pin's variable
};
