#include "modules/signal/ug_fixed_values.h"

#include <new>

ug_base* ug_fixed_values::create_instance() {
    return new (std::nothrow) ug_fixed_values;
}

void ug_fixed_values::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::none, "Spare Value", DR_OUT, DT_AUDIO, "0", "", 0x6C,
                      "Pre-Set Voltage", nullptr);
}

void ug_fixed_values::open() {
    ug_base::open();
    set_process(&ug_base::process_sleep);
}
