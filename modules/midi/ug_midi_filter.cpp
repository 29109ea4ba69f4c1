/*
 * Tests each MIDI word against the channel, note and velocity bounds and sends those that pass on
 * with time and content unchanged. on_midi leaves the decision to passes, which changes no state.
 */
#include "modules/midi/ug_midi_filter.h"

#include <new>

ug_base* ug_midi_filter::create_instance() {
    return new (std::nothrow) ug_midi_filter;
}

void ug_midi_filter::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).hint("MIDI Input Plug");
    pins.midi_out("MIDI Out", &midi_out_).hint("MIDI Output Plug");
    // The bounds carry IO_AUDIO_INPUT, as stored patches have it.
    pins.enum_in("Channel Lo", &channel_lo_)
        .default_text("1")
        .list("range 1,16")
        .flags(IO_AUDIO_INPUT)
        .hint("MIDI Channel Low");
    pins.enum_in("Channel Hi", &channel_hi_)
        .default_text("16")
        .list("range 1,16")
        .flags(IO_AUDIO_INPUT)
        .hint("MIDI Channel Hi");
    pins.enum_in("Note Lo", &note_lo_)
        .default_text("0")
        .list("range 0,127")
        .flags(IO_AUDIO_INPUT)
        .hint("Note Low");
    pins.enum_in("Note Hi", &note_hi_)
        .default_text("127")
        .list("range 0,127")
        .flags(IO_AUDIO_INPUT)
        .hint("Note Hi");
    pins.enum_in("Velocity Lo", &velocity_lo_)
        .default_text("0")
        .list("range 0,127")
        .flags(IO_AUDIO_INPUT)
        .hint("Velocity Low");
    pins.enum_in("Velocity Hi", &velocity_hi_)
        .default_text("127")
        .list("range 0,127")
        .flags(IO_AUDIO_INPUT)
        .hint("Velocity Hi");
}

bool ug_midi_filter::passes(uint32_t message) const {
    const uint32_t status = message & 0xF0;
    // Must come before the channel test, because the low nibble of a system message is part of its
    // type and not a channel.
    if (status == 0xF0) return true;
    const int channel = static_cast<int>(message & 0x0F);
    // The pins count channels from 1 and the status byte from 0, so bounds 1 and 16 admit nibbles
    // 0 to 15.
    if (channel < channel_lo_ - 1 || channel > channel_hi_ - 1) return false;
    const int note = static_cast<int>((message >> 8) & 0xFF);
    const int velocity = static_cast<int>((message >> 16) & 0xFF);
    // A note-on with velocity 0 means a release in MIDI. Testing its velocity against a low bound
    // of 1 would drop it and leave the note sounding.
    if (status == 0x90 && velocity > 0) {
        if (velocity < velocity_lo_ || velocity > velocity_hi_) return false;
    } else if (status != 0x80 && status != 0x90) {
        // Words other than notes are done after the channel test, key pressure (0xA0) included.
        return true;
    }
    return note >= note_lo_ && note <= note_hi_;
}

void ug_midi_filter::on_midi(uint32_t time, uint32_t message) {
    if (passes(message)) midi_out_.send({time, static_cast<int32_t>(message)});
}
