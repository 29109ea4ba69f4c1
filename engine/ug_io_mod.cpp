/*
 * Sets up a module that does no processing: it sets two flags, lists one pin and, when opened,
 * goes to sleep with a single command 1 queued at the current clock.
 */
#include "engine/ug_io_mod.h"

#include <new>

ug_io_mod::ug_io_mod() {
    flags |= UGF_PASSIVE_SOURCE | UGF_VOICE_BARRIER;
}

ug_base* ug_io_mod::create_instance() {
    return new (std::nothrow) ug_io_mod;
}

void ug_io_mod::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.container_io("Spare")
        .default_text("0")
        .flags(IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE)
        .hint("Connection to modules outside (at higher level of structure)");
}

void ug_io_mod::open() {
    ug_base::open();
    set_process(&ug_base::process_sleep);
    add_event(new_event(clock, UET_UI_NOTIFY, 1, 0), true);
}
