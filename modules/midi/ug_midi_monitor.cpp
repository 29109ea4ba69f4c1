/*
 * Prints incoming MIDI as text. Opening builds the controller names, announces the module and
 * leaves it asleep, so from then on all the work starts in handle_event(). That method formats a
 * UET_MIDI word into a local line and sends it at once, and hands every other event to ug_base.
 * Formatting uses no member, only the word it is given and the controller names.
 */
#include "modules/midi/ug_midi_monitor.h"

#include "engine/midi_controllers.h"
#include "modules/midi/monitor_line.h"

#include <new>

ug_base* ug_midi_monitor::create_instance() {
    return new (std::nothrow) ug_midi_monitor;
}

void ug_midi_monitor::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).hint("MIDI Input Plug");
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
}

void ug_midi_monitor::open() {
    ug_base::open();
    build_controller_names();
    monitor_line().add_text("Sound ON", monitor_line::capacity).send(*this);
    set_process(&ug_base::process_sleep);
}

void ug_midi_monitor::handle_event(ug_event* e) {
    if (e->kind != UET_MIDI) {
        ug_base::handle_event(e);
        return;
    }
    monitor_line line;
    format_midi(static_cast<uint32_t>(e->parm1), line);
    line.send(*this);
}

void ug_midi_monitor::format_midi(uint32_t message, monitor_line& line) {
    // The status is the lowest byte and the data bytes follow: 0x643C90 gives status 0x90, d1 =
    // 60, d2 = 100.
    const int status = static_cast<int>(message & 0xFF);
    const int d1 = static_cast<int>(message >> 8 & 0xFF);
    const int d2 = static_cast<int>(message >> 16 & 0xFF);
    int type = status & 0xF0;
    // By MIDI convention a note-on with velocity 0 is a release.
    if (type == 0x90 && d2 == 0) type = 0x80;
    // System messages carry no channel; their low nibble tells them apart.
    if (type != 0xF0) line.add("C%2d ", (status & 0x0F) + 1);
    switch (type) {
    case 0x00: line.add("Zeros bytes!"); break;
    case 0x80: line.add("Note Off (%3d,%3d)", d1, d2); break;
    case 0x90: line.add("Note On  (%3d,%3d)", d1, d2); break;
    case 0xA0: line.add("Poly After-touch (%d, %d)", d1, d2); break;
    case 0xB0:
        // A data byte is 0..127 in a well-formed word; an engine word may
        // carry anything in its byte.
        if (d1 > 127)
            line.add("Cntlr: ILEGAL CNTRLR");
        else
            line.add("Cntlr: ").add_text(controller_name(d1).c_str(), 20).add(" (%d)", d2);
        break;
    case 0xC0: line.add("Prg change (%3d)", d1 + 1); break;
    case 0xD0: line.add("Channel Pressure (%3d)", d1); break;
    // Only the coarse seven bits are shown, with the centre at 0: d2 = 64 prints 0, d2 = 0 prints
    // -64.
    case 0xE0: line.add("Bender (%3d)", d2 - 64); break;
    case 0xF0:
        // Compares the whole word, so a clock byte matches only when the bytes above it are zero.
        switch (message) {
        case 0xF8: line.add("CLOCK"); break;
        case 0xFA: line.add("CLOCK - Start"); break;
        case 0xFB: line.add("CLOCK - Continue"); break;
        case 0xFC: line.add("CLOCK - Stop"); break;
        default: line.add("SYSTEM (%x)", message); break;
        }
        break;
    default: line.add("Byte = %02x %02x %02x", type, d1, d2); break;
    }
    line.add("\n");
}
