/*
 * Forwards each incoming MIDI word unchanged and with its own timestamp; several wires may end at
 * the one input pin.
 */
#include "modules/midi/ug_adder_midi.h"

#include <new>

ug_base* ug_adder_midi::create_instance() {
    return new (std::nothrow) ug_adder_midi;
}

void ug_adder_midi::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_out("Out", &midi_out_);
    pins.midi_in("In", &midi_in_).flags(IO_MULTI_INPUT);
}

void ug_adder_midi::on_midi(uint32_t time, uint32_t message) {
    midi_out_.send({time, static_cast<int32_t>(message)});
}
