/*
 * Keeps one 16-bit list value and sends it out of the Choice plug. Stored programs arrive through
 * restore_value and MIDI values through set_controller_value; both go through set_current, which
 * also publishes the value for the UI thread, and then transmit.
 */
#include "engine/ug_combobox.h"

#include "engine/dsp_control_slots.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"

#include <new>

ug_combobox::ug_combobox() {
    flags |= UGF_NEVER_SLEEPS;
}

ug_base* ug_combobox::clone(clone_lookup& lookup) {
    ug_base* c = ug_control::clone(lookup);
    if (auto* box = dynamic_cast<ug_combobox*>(c)) box->list_text_ = list_text_;
    return c;
}

void ug_combobox::list_interface(InterfaceObjectArray& list) {
    ug_control::list_interface(list);
    pin_list pins(list);
    pins.enum_out("Choice", &value_).hint("Connect this to any input needing a list of values");
    pins.enum_param("Appearance", &appearance_)
        .default_text("0")
        .list("Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, Rotary (No "
              "Text), Up/Down Select")
        .hint("Sets the appearance of the control");
    pins.bool_param("Show Title On Panel", &show_title_)
        .default_text("1")
        .hint("Leaves control's title blank on Control Panel");
}

void ug_combobox::open() {
    ug_control::open();
    set_process(&ug_base::process_sleep);
}

void ug_combobox::set_current(int16_t v) {
    value_ = v;
    // Release pairs with the acquire in get_value_text, so the UI thread reads the value without
    // touching value_.
    shown_value_.store(v, std::memory_order_release);
}

void ug_combobox::restore_value(int32_t program, bool) {
    if (const dsp_control_slots* slots = get_control_slots())
        set_current(static_cast<int16_t>(slots->GetSlotInt(program)));
    // Sent even when no slots were found, which repeats the present value; the count check covers
    // a call before the plugs exist.
    if (plug_count() > pn_choice) get_plug(pn_choice)->TransmitState(clock, ST_STATIC);
}

bool ug_combobox::set_controller_value(float value) {
    const auto v = static_cast<int16_t>(enum_normalised_to_value(list_text_, value));
    // An entry that is already selected stops here, so repeated controller values cause no
    // transmission or refresh.
    if (v == value_) return false;
    set_current(v);
    reactivate();
    if (plug_count() > pn_choice) get_plug(pn_choice)->TransmitState(clock, ST_STATIC);
    request_refresh();
    return true;
}

CString ug_combobox::get_value_text() const {
    return int_to_text(shown_value_.load(std::memory_order_acquire));
}

float ug_combobox::get_value_as_float() {
    return enum_value_to_normalised(list_text_, value_);
}
