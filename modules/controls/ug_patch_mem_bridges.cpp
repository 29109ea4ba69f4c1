/*
 * Creates the four bridges, giving null when memory runs out, and lists the text bridge's pins.
 */
#include "modules/controls/ug_patch_mem_bridges.h"

#include "engine/pin_list.h"

#include <new>

ug_base* ug_param_enum_in2::create_instance() {
    return new (std::nothrow) ug_param_enum_in2;
}

ug_base* ug_param_float_in2::create_instance() {
    return new (std::nothrow) ug_param_float_in2;
}

ug_base* ug_param_float_out2::create_instance() {
    return new (std::nothrow) ug_param_float_out2;
}

ug_base* ug_param_text_in::create_instance() {
    return new (std::nothrow) ug_param_text_in;
}

// The template's pin numbers are -1 here, so bind_pin_variable matches no pin; naming cell_ for
// both text pins is what joins them.
void ug_param_text_in::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.text_in("Value", &cell_).flags(IO_UI_FEATURE | IO_PATCH_STORE);
    pins.text_out("Text Out", &cell_);
    pins.bool_in("File Dialog", &file_dialog_).flags(IO_UI_FEATURE);
    pins.unbound("Name", DR_IN, DT_TEXT).flags(IO_UI_FEATURE);
}
