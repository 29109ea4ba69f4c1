/*
 * Routes UET_MIDI events to on_midi with their timestamps and leaves other events to ug_base, so a
 * derived module mainly has to override on_midi.
 */
#include "modules/midi/ug_midi_device.h"

ug_midi_device::ug_midi_device() = default;

void ug_midi_device::handle_event(ug_event* e) {
    if (e->kind == UET_MIDI) {
        on_midi(e->timestamp, static_cast<uint32_t>(e->parm1));
        return;
    }
    ug_base::handle_event(e);
}

void ug_midi_device::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
}

void ug_midi_device::open() {
    set_process(&ug_base::process_sleep);
    ug_base::open();
}

// Ignores the word, so a derived class without an override simply consumes its MIDI.
void ug_midi_device::on_midi(uint32_t, uint32_t) {}
