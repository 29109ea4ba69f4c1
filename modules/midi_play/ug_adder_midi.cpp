/*
 * Merges MIDI cables into one: each message arriving at the multi-input is sent on at once, with
 * its data and time stamp unchanged.
 */
#include "modules/midi_play/ug_adder_midi.h"

#include <new>

ug_base* ug_adder_midi::create_instance() {
    return new (std::nothrow) ug_adder_midi;
}

void ug_adder_midi::list_interface(InterfaceObjectArray& pins) {
    // "Out" comes first, so it is pin 0.
    pins.emplace_back(&midi_out_, pin_value_type::midi_output, "Out", DR_OUT, DT_MIDI, "", "", 0, "",
                      nullptr);
    pins.emplace_back(&midi_in_, pin_value_type::midi_input, "In", DR_IN, DT_MIDI, "", "", IO_MULTI_INPUT, "",
                      nullptr);
}

void ug_adder_midi::on_midi(uint32_t time, uint32_t message) {
    midi_out_.send({time, static_cast<int32_t>(message)});
}
