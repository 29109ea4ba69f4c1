/*
 * Sets up a module that sleeps from construction on. Its two hidden MIDI pins take plugs 0 and 1,
 * so the outputs added later start at 2.
 */
#include "modules/controls/ug_patch_param_setter.h"

#include "engine/pin_list.h"

#include <new>

ug_patch_param_setter::ug_patch_param_setter() {
    flags |= UGF_PARAM_SETTER | UGF_NEVER_SLEEPS;
    set_process(&ug_base::process_sleep);
}

ug_base* ug_patch_param_setter::create_instance() {
    return new (std::nothrow) ug_patch_param_setter;
}

void ug_patch_param_setter::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
}
