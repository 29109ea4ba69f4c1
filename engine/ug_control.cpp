/*
 * Common base for panel controls on the DSP side: it turns program changes, controller events and
 * commands into calls of restore_value and set_controller_value, which a derived control fills in.
 * It also keeps the control filed in its program container under the current controller id. A
 * change of that id, whether by plug or by command, has to end in refile, or values would still
 * arrive for the old controller.
 */
#include "engine/ug_control.h"

#include "engine/dsp_control_slots.h"
#include "engine/dsp_document_module.h"
#include "engine/connector.h"
#include "engine/ug_container.h"

#include <cstdint>
#include <cstring>

// The pairs 98/99 and 100/101 have one entry each, with the values 99 and 101. These are the ids
// that ug_container files under data entry and matches by NRPN or RPN number.
const char* const controller_id_list =
    "<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3,4 - Foot pedal,5 - Portamento Time,"
    "6 - Data Entry Slider,7 - Volume,8 - Balance,9,10 - Pan,11 - Expression,"
    "12 - Effect 1 Control,13 - Effect 2 Control,14,15,16 - General Purpose Slider,"
    "17 - General Purpose Slider,18 - General Purpose Slider,19 - General Purpose Slider,20,21,"
    "22,23,24,25,26,27,28,29,30,31,32,33 - Mod Wheel LSB=33,34 - Breath LSB,35 - LSB,"
    "36 - Foot LSB,37 - Portamento Time LSB,38 - Data Entry Slider LSB,39 - Volume LSB,"
    "40 - Balance LSB,41,42 - Pan LSB=42,43 - Expression LSB,44 - Effect 1 LSB,45 - Effect 2 LSB,"
    "46,47,48 - General Purpose LSB=48,49 - General Purpose LSB,50 - General Purpose LSB,"
    "51 - General Purpose LSB,52,53,54,55,56,57,58,59,60,61,62,63,64 - Hold Pedal=64,"
    "65 - Portamento,66 - Sustenuto,67 - Soft pedal,68 - Legato,69 - Hold 2 Pedal,"
    "70 - Sound Variation,71 - Sound Timbre,72 - Release Time,73 - Attack Time,"
    "74 - Sound Brightness,75 - Sound Control,76 - Sound Control,77 - Sound Control,"
    "78 - Sound Control,79 - Sound Control,80 - General Purpose button,"
    "81 - General Purpose button,82 - General Purpose button,83 - General Purpose button,84,85,"
    "86,87,88,89,90,91 - Effects Level,92 - Tremelo Level,93 - Chorus Level,94 - Celeste level,"
    "95 - phaser level,96 - Data button Increment,97 - data button decrement,98/99 - NRPN=99,"
    "100/101 - RPN=101,102=102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,"
    "119,120 - All sound off,121 - All controllers off,122 - local keybord on/off,"
    "123 - All notes off,124 - Omni Off,125 - Omni on,126 - Monophonic,127 - Polyphonic";

ug_control::ug_control() {
    set_process(&ug_base::process_sleep);
}

void ug_control::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &channel_)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING | IO_HIDE_PIN)
        .hint("MIDI Channel");
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
    pins.enum_param("MIDI Controller ID", &controller_id_)
        .default_text("-1")
        .list(controller_id_list)
        .flags(IO_AUDIO_INPUT)
        .hint("Sets which MIDI controller this sends/responds to");
    pins.bool_param("Ignore Program Change", &ignore_program_change_)
        .default_text("0")
        .hint("Prevents this control responding to patch changes from 'Patch Select' module");
    pins.enum_param("MIDI NRPN", &nrpn_)
        .default_text("0")
        .list("range 0,16255")
        .hint("Used with Controller 99 and 101 to provide user definable controllers");
}

void ug_control::handle_event(ug_event* e) {
    switch (e->kind) {
    case UET_PROG_CHANGE:
        on_program_change(-1, e->parm1);
        return;
    case UET_CONTROLLER: {
        float v;
        // Reverses the bit copy made in ug_container::dispatch_controller; converting the integer
        // to float would give a wrong value.
        std::memcpy(&v, &e->parm2, 4);
        set_controller_value(v);
        return;
    }
    default:
        ug_base::handle_event(e);
    }
}

void ug_control::on_program_change(int32_t, int32_t program) {
    // The setting blocks program changes only. Commands 1 and 2 call restore_value directly and
    // still take effect.
    if (ignore_program_change_) return;
    restore_value(program, false);
}

void ug_control::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    ug_base::on_plug_state_change(time, c, s);
    // Only a wire into the controller id plug matters here. The count is tested first because
    // get_plug needs that plug to exist.
    if (!c || plug_count() <= pn_controller_id || c->destination != get_plug(pn_controller_id)) return;
    refile();
}

void ug_control::refile() {
    // The control is filed with the container that handles its programs; without one it is not
    // filed and gets no controller values.
    if (ug_container* programs = get_program_container()) programs->refile_control(this);
}

void ug_control::on_command(int32_t command, int32_t argument) {
    // Runs for every command, including those passed on to the base.
    reactivate();
    switch (command) {
    case 1: {
        // The value is restored first, so the automation sent next carries the new value and not
        // the old one.
        restore_value(-1, true);
        if (ug_container* programs = get_program_container())
            programs->send_automation(clock, controller_id_, nrpn_, get_value_as_float());
        return;
    }
    case 2:
        restore_value(-1, false);
        return;
    // The id is stored before refile, which files by it. An argument of 40000 becomes -1, and a
    // negative id leaves the control in no list.
    case cmd_controller_id:
        // Ids outside a 16-bit number name no controller.
        controller_id_ = argument >= -1 && argument <= INT16_MAX ? static_cast<int16_t>(argument) : -1;
        refile();
        return;
    case cmd_nrpn:
        // Held to the 14-bit range of an NRPN number: -5 gives 0 and 20000 gives 16383. No refile
        // is needed, as the list depends on the id alone and the number is compared at each
        // dispatch.
        nrpn_ = static_cast<int16_t>(argument < 0 ? 0 : argument > 16383 ? 16383 : argument);
        return;
    case cmd_ignore_program_change:
        ignore_program_change_ = argument != 0;
        return;
    default:
        ug_base::on_command(command, argument);
    }
}

bool ug_control::set_controller_value(float) {
    // False means that nothing changed; a control without a value ignores controllers this way.
    return false;
}

CString ug_control::get_value_text() const {
    return CString();
}

bool ug_control::get_value_precise(double&) const {
    // The reference is left unwritten, so a caller may use it only after a true answer.
    return false;
}

float ug_control::get_value_as_float() {
    return 0.0f;
}

dsp_control_slots* ug_control::get_control_slots() const {
    dsp_document_module* doc = get_document_module();
    // Null without a document module, so callers must test the result, as
    // ug_combobox::restore_value does.
    return doc ? doc->GetControlSlots() : nullptr;
}
