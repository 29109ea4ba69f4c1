/*
 * Lets a MIDI message through, unchanged and at its own time, if its channel, note and velocity
 * lie within the bounds set on the pins. Every bound is inclusive, and a low bound above its high
 * one lets nothing through that is tested against it.
 */
#include "modules/midi_play/ug_midi_filter.h"

#include <new>

ug_base* ug_midi_filter::create_instance() {
    return new (std::nothrow) ug_midi_filter;
}

void ug_midi_filter::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(&midi_in_, pin_value_type::midi_input, "MIDI In", DR_IN, DT_MIDI, "", "", 0,
                      "MIDI Input Plug", nullptr);
    pins.emplace_back(&midi_out_, pin_value_type::midi_output, "MIDI Out", DR_OUT, DT_MIDI, "", "", 0,
                      "MIDI Output Plug", nullptr);
    struct bound {
        int16_t* variable;
        const char* name;
        const char* default_text;
        const char* range;
        const char* hint;
    };
    const bound bounds[] = {
        {&channel_lo_, "Channel Lo", "1", "range 1,16", "MIDI Channel Low"},
        {&channel_hi_, "Channel Hi", "16", "range 1,16", "MIDI Channel Hi"},
        {&note_lo_, "Note Lo", "0", "range 0,127", "Note Low"},
        {&note_hi_, "Note Hi", "127", "range 0,127", "Note Hi"},
        {&velocity_lo_, "Velocity Lo", "0", "range 0,127", "Velocity Low"},
        {&velocity_hi_, "Velocity Hi", "127", "range 0,127", "Velocity Hi"},
    };
    for (const bound& b : bounds)
        pins.emplace_back(b.variable, pin_value_type::int16, b.name, DR_IN, DT_ENUM, b.default_text, b.range,
                          IO_AUDIO_INPUT, b.hint, nullptr);
}

bool ug_midi_filter::passes(uint32_t message) const {
    const uint32_t status = message & 0xF0;
    // System messages have no channel; their low four bits are part of the message type.
    if (status == 0xF0) return true;
    const int channel = static_cast<int>(message & 0x0F);
    // The pins count channels from 1, the message from 0: "Channel Lo" 1 admits channel value 0.
    if (channel < channel_lo_ - 1 || channel > channel_hi_ - 1) return false;
    const int note = static_cast<int>((message >> 8) & 0xFF);
    const int velocity = static_cast<int>((message >> 16) & 0xFF);
    // A velocity of 0 means note-off and skips this test; otherwise a "Velocity Lo" of 40 would
    // block it and leave the note sounding.
    if (status == 0x90 && velocity > 0) {
        if (velocity < velocity_lo_ || velocity > velocity_hi_) return false;
    } else if (status != 0x80 && status != 0x90) {
        // Controllers, bend, program and pressure are filtered by channel alone.
        return true;
    }
    return note >= note_lo_ && note <= note_hi_;
}

void ug_midi_filter::on_midi(uint32_t time, uint32_t message) {
    if (passes(message)) midi_out_.send({time, static_cast<int32_t>(message)});
}
