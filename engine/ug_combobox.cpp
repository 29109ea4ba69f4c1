#include "engine/ug_combobox.h"

#include "engine/dsp_control_slots.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"

#include <new>

namespace {
constexpr int choice_plug = 6;
}

ug_combobox::ug_combobox() {
    flags |= UGF_NEVER_SLEEPS;
}

ug_base* ug_combobox::clone(clone_lookup& lookup) {
    ug_base* c = ug_control::clone(lookup);
    if (auto* box = dynamic_cast<ug_combobox*>(c)) box->list_text_ = list_text_;
    return c;
}

void ug_combobox::list_interface(InterfaceObjectArray& pins) {
    ug_control::list_interface(pins);
    pins.emplace_back(&value_, pin_value_type::int16, "Choice", DR_OUT, DT_ENUM, "", "", 0,
                      "Connect this to any input needing a list of values", nullptr);
    pins.emplace_back(
        &appearance_, pin_value_type::int16, "Appearance", DR_PARAMETER, DT_ENUM, "0",
        "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, Rotary (No "
        "Text), Up/Down Select",
        0, "Sets the appearance of the control", nullptr);
    pins.emplace_back(&show_title_, pin_value_type::boolean, "Show Title On Panel", DR_PARAMETER, DT_BOOL,
                      "1", "", 0, "Leaves control's title blank on Control Panel", nullptr);
}

void ug_combobox::open() {
    ug_control::open();
    set_process(&ug_base::process_sleep);
}

void ug_combobox::set_current(int16_t v) {
    value_ = v;
    shown_value_.store(v, std::memory_order_release);
}

void ug_combobox::restore_value(int32_t program, bool) {
    if (const dsp_control_slots* slots = get_control_slots())
        set_current(static_cast<int16_t>(slots->GetSlotInt(program)));
    if (plug_count() > choice_plug) get_plug(choice_plug)->TransmitState(clock, ST_STATIC);
}

bool ug_combobox::set_controller_value(float value) {
    const auto v = static_cast<int16_t>(enum_normalised_to_value(list_text_, value));
    if (v == value_) return false;
    set_current(v);
    reactivate();
    if (plug_count() > choice_plug) get_plug(choice_plug)->TransmitState(clock, ST_STATIC);
    request_refresh();
    return true;
}

CString ug_combobox::get_value_text() const {
    return int_to_text(shown_value_.load(std::memory_order_acquire));
}

float ug_combobox::get_value_as_float() {
    return enum_value_to_normalised(list_text_, value_);
}
