/*
 * Declares the pins of three retired modules and gives them creators, with no signal or MIDI
 * processing of its own. What happens at run time is in ug_obsolete::open, which does the base
 * class's opening and then shows disabled_text. The pin tables are therefore the part to keep
 * steady: pins are listed in the order written, and one inserted or moved shifts those after it.
 */
#include "modules/controls/ug_obsolete.h"

#include "engine/midi_controllers.h"

#include <new>

namespace {
// All carries the explicit value -1, which is the default of the Channel pin below.
constexpr const char* channel_list = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
// The Choice pins default to 0, which is no label here: do not take a label for its value.
constexpr const char* choice_list = "1,2,3,4";
} // namespace

void ug_obsolete::open() {
    ug_base::open();
    show_message(disabled_text);
}

ug_base* ug_obs_USwitch_v1::create_instance() {
    // With nothrow, running out of memory yields null instead of an exception, so a caller has to
    // test the result.
    return new (std::nothrow) ug_obs_USwitch_v1;
}

void ug_obs_USwitch_v1::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.unbound("Choice", DR_IN, DT_ENUM).default_text("0").list(choice_list).flags(IO_AUDIO_INPUT);
    pins.unbound("Input", DR_IN, DT_AUDIO).flags(IO_NO_VOICE_MARKING);
    // The names are string literals, so the pointers stay valid after the loop.
    for (const char* name : {"Output 1", "Output 2", "Output 3", "Output 4"})
        pins.unbound(name, DR_OUT, DT_AUDIO);
}

ug_base* ug_obs_USwitch2_v1::create_instance() {
    return new (std::nothrow) ug_obs_USwitch2_v1;
}

// The mirror of the first switch: four inputs lead to one output, and each input carries the flag
// that the single input has there.
void ug_obs_USwitch2_v1::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.unbound("Choice", DR_IN, DT_ENUM).default_text("0").list(choice_list).flags(IO_AUDIO_INPUT);
    for (const char* name : {"Input 1", "Input 2", "Input 3", "Input 4"})
        pins.unbound(name, DR_IN, DT_AUDIO).flags(IO_NO_VOICE_MARKING);
    pins.unbound("Output", DR_OUT, DT_AUDIO);
}

ug_base* ug_obs_UPushButton::create_instance() {
    return new (std::nothrow) ug_obs_UPushButton;
}

void ug_obs_UPushButton::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.unbound("Channel", DR_IN, DT_ENUM)
        .default_text("-1")
        .list(channel_list)
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.unbound("MIDI In", DR_IN, DT_MIDI)
        .default_text("0")
        .hint("Use this to automate the control from a MIDI sequence");
    pins.unbound("MIDI Out", DR_OUT, DT_MIDI).hint("Sends MIDI controller messages when control is changed");
    // Controller 11 is expression in the MIDI standard.
    pins.unbound("MIDI Controller ID", DR_PARAMETER, DT_ENUM)
        .default_text("11")
        .list(controller_list_text)
        .flags(IO_AUDIO_INPUT)
        .hint("Sets which MIDI controller this sends/responds to");
    pins.unbound("Ignore Program Change", DR_PARAMETER, DT_BOOL)
        .default_text("0")
        .hint("Prevents this control responding to patch changes from 'Patch Select' module");
    pins.unbound("MIDI NRPN", DR_PARAMETER, DT_ENUM)
        .default_text("0")
        .list("range 0,16255")
        .hint("Used with Controller 99 and 101 to provide user definable controllers");
    pins.unbound("Signal Out", DR_OUT, DT_AUDIO);
    pins.unbound("Inverse Out", DR_OUT, DT_AUDIO);
    // Lo and Hi have the same data type as the two signal outputs, though they are parameters, and
    // their defaults are given as text.
    pins.unbound("Lo Value", DR_PARAMETER, DT_AUDIO).default_text("0");
    pins.unbound("Hi Value", DR_PARAMETER, DT_AUDIO).default_text("10");
    pins.unbound("Toggle", DR_PARAMETER, DT_BOOL).default_text("0").hint("One click for ON one for OFF");
}
