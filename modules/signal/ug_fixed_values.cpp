/*
 * Leaves every output at the value its plug already holds: the pin list declares one
 * self-duplicating output, and open puts the module to sleep.
 */
#include "modules/signal/ug_fixed_values.h"

#include <new>

ug_base* ug_fixed_values::create_instance() {
    return new (std::nothrow) ug_fixed_values;
}

void ug_fixed_values::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_out("Spare Value")
        .default_text("0")
        .flags(IO_RENAME | IO_AUTODUPLICATE | IO_OUTPUT_VALUE | IO_VARIABLE)
        .hint("Pre-Set Voltage");
}

void ug_fixed_values::open() {
    ug_base::open();
    set_process(&ug_base::process_sleep);
}
