#include "engine/ug_io_mod.h"

#include <new>

ug_io_mod::ug_io_mod() {
    flags |= UGF_PASSIVE_SOURCE | UGF_VOICE_BARRIER;
}

ug_base* ug_io_mod::create_instance() {
    return new (std::nothrow) ug_io_mod;
}

void ug_io_mod::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::none, "Spare", DR_CONTAINER_IO, DT_AUDIO, "0", "",
                      IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE,
                      "Connection to modules outside (at higher level of structure)", nullptr);
}

void ug_io_mod::open() {
    ug_base::open();
    set_process(&ug_base::process_sleep);
    add_event(new_event(clock, UET_UI_NOTIFY, 1, 0), true);
}
