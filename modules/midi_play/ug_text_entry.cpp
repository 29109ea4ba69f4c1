/*
 * Puts the text stored for a program on the output pin and announces it to the receivers.
 */
#include "modules/midi_play/ug_text_entry.h"

#include "engine/dsp_control_slots.h"

#include <new>

ug_base* ug_text_entry::create_instance() {
    return new (std::nothrow) ug_text_entry;
}

void ug_text_entry::list_interface(InterfaceObjectArray& pins) {
    // The base's pins come first, so PN_TEXT_OUT has to count them.
    ug_control::list_interface(pins);
    pins.emplace_back(&text_, pin_value_type::text, "Text Out", DR_OUT, DT_TEXT, "0", "", 0, "", nullptr);
    pins.emplace_back(nullptr, pin_value_type::none, "Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
                      "Leaves control's title blank on Control Panel", nullptr);
}

// Without control slots the present text is kept and announced again.
void ug_text_entry::restore_value(int32_t program, bool) {
    if (const dsp_control_slots* slots = get_control_slots()) text_ = slots->GetSlotText(program);
    // Always announced: the receivers take the text with the state change.
    if (plug_count() > PN_TEXT_OUT) get_plug(PN_TEXT_OUT)->TransmitState(clock, ST_STATIC);
}
