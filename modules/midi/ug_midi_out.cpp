/*
 * Installs its process routine on construction; each call goes through the virtual send_midi(),
 * whose body is empty, so received MIDI has no effect.
 */
#include "modules/midi/ug_midi_out.h"

#include <new>

ug_midi_out::ug_midi_out() {
    set_process(&ug_midi_out::process_out);
}

ug_base* ug_midi_out::create_instance() {
    return new (std::nothrow) ug_midi_out;
}

void ug_midi_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
}

void ug_midi_out::send_midi() {}

void ug_midi_out::process_out(int, int) {
    send_midi();
}
