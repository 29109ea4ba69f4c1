#include "modules/controls/ug_text_entry.h"

#include "engine/dsp_control_slots.h"
#include "engine/pin_list.h"

#include <new>

ug_base* ug_text_entry::create_instance() {
    return new (std::nothrow) ug_text_entry;
}

void ug_text_entry::list_interface(InterfaceObjectArray& list) {
    ug_control::list_interface(list);
    pin_list pins(list);
    pins.text_out("Text Out", &text_).default_text("0");
    // Panel only: the document side reads it.
    pins.unbound("Show Title On Panel", DR_PARAMETER, DT_BOOL)
        .default_text("1")
        .hint("Leaves control's title blank on Control Panel");
}

void ug_text_entry::restore_value(int32_t program, bool) {
    if (const dsp_control_slots* slots = get_control_slots()) text_ = slots->GetSlotText(program);
    // Always announced: the receivers take the text with the state change.
    if (plug_count() > pn_text_out) get_plug(pn_text_out)->TransmitState(clock, ST_STATIC);
}
