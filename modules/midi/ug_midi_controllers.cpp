/*
 * Turns channel pressure, pitch bend and four selectable controllers into gliding output signals.
 * on_midi decodes a word and passes the value to set_output, which gives it to one of six
 * smart_output generators and starts process_generators. That function runs until the generators
 * allow sleep. open has to attach the generators to their plugs and set their glide length first.
 */
#include "modules/midi/ug_midi_controllers.h"

#include "engine/QvAudioMaster.h"
#include "engine/midi_controllers.h"

#include <new>

namespace {
// Indexes into outputs_. open attaches generator i to pin pn_aftertouch + i, so this order must
// match the output pins.
constexpr int aftertouch_output = 0, bender_output = 1, first_controller_output = 2;
} // namespace

ug_midi_controllers::ug_midi_controllers() {
    outputs_.fill(smart_output(smart_output::ramp_linear, 0));
}

ug_base* ug_midi_controllers::create_instance() {
    return new (std::nothrow) ug_midi_controllers;
}

void ug_midi_controllers::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0");
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    static const char* const defaults[slot_count] = {"1", "2", "3", "4"};
    for (int i = 0; i < slot_count; ++i)
        pins.enum_in("Type", &types_[static_cast<size_t>(i)])
            .default_text(defaults[i])
            .list(controller_list_text)
            .flags(IO_AUDIO_INPUT)
            .hint("Choose which MIDI controller you want converted to a Voltage output");
    pins.audio_out("Aftertouch");
    pins.audio_out("Bender");
    for (int i = 0; i < slot_count; ++i) pins.audio_out("Controller");
}

void ug_midi_controllers::open() {
    ug_midi_device::open();
    const QvAudioMaster* e = get_engine();
    // At 44100 Hz the glide is 735 samples; without an engine it is 0.
    const int glide = e ? static_cast<int>(e->GetSampleRate()) / 60 : 0;
    for (size_t i = 0; i < outputs_.size(); ++i) {
        outputs_[i].default_ramp_length = glide;
        outputs_[i].attach(get_plug(pn_aftertouch + static_cast<int>(i)));
    }
    values_.fill(0);
}

void ug_midi_controllers::wake() {
    ug_midi_device::wake();
    for (smart_output& o : outputs_) o.reset_countdown();
}

void ug_midi_controllers::on_midi(uint32_t, uint32_t message) {
    const int d1 = static_cast<int>((message >> 8) & 0x7F);
    const int d2 = static_cast<int>((message >> 16) & 0x7F);
    switch (message & 0xF0) {
    case 0xB0:
        // The loop goes on after a match because several slots may have the same type chosen, and
        // each keeps its own value.
        for (int i = 0; i < slot_count; ++i) {
            const int type = types_[static_cast<size_t>(i)];
            int16_t& value = values_[static_cast<size_t>(i)];
            // "<none>" (-1) would otherwise take controller 31 as its LSB.
            if (type < 0) continue;
            // With type 7, controller 7 sets the upper half and 39 the lower. The limit of 64
            // gives an LSB only to types below 32, so type 40 does not react to controller 72.
            if (d1 == type)
                set_controller_msb(value, d2);
            else if (d1 == type + 32 && d1 < 64)
                set_controller_lsb(value, d2);
            else
                continue;
            set_output(first_controller_output + i, controller_value_to_float(value));
        }
        return;
    case 0xD0:
        // Channel pressure has a single data byte, so the value is in d1.
        set_output(aftertouch_output, static_cast<float>(d1) / 127.0f);
        return;
    case 0xE0:
        // Bend sends its low 7 bits first: bytes 0 and 64 make 8192, which gives 0. The top, 127
        // and 127, gives 8191 / 8192, just under 1.
        set_output(bender_output, static_cast<float>(d1 + d2 * 128 - 8192) / 8192.0f);
        return;
    default:
        return;
    }
}

void ug_midi_controllers::set_output(int generator, float value) {
    // The module may be on process_sleep at this point, and the new value would then never be
    // rendered.
    set_process(&ug_midi_controllers::process_generators);
    smart_output& o = outputs_[static_cast<size_t>(generator)];
    o.set_value(clock, value);
    o.reset_countdown();
}

void ug_midi_controllers::process_generators(int offset, int count) {
    // One flag passes through all the generators, and the module sleeps only if it is still true
    // after the last.
    bool may_sleep = true;
    for (size_t i = outputs_.size(); i-- > 0;) outputs_[i].process(offset, count, may_sleep);
    if (may_sleep) set_process(&ug_base::process_sleep);
}
