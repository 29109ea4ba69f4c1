/*
 * Links a widget to a watched list parameter by way of text values and list entries. A value text
 * makes it a radio button; without one, mode 3 makes a selector and other modes a step button.
 * User moves are written to the parameter, and its changes come back through OnValueChanged, which
 * only shows a position and so cannot start another write.
 */
#include "panel/control_mapper_bmc_enum.h"

#include "document/generic_parameter.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"

#include <optional>

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter* parameter, int mode, const CString& value_text)
    : mode_(mode), value_text_(value_text) {
    Watch(parameter);
}

float control_mapper_bmc_enum::GetPosition() {
    generic_parameter* p = GetWatched();
    if (!p) return 0.0f;
    if (is_radio()) return GetWidget() && p->GetValueText() == value_text_ ? 1.0f : 0.0f;
    if (is_selector()) return enum_value_to_normalised(p->GetEnumList(), text_to_int(p->GetValueText(), 10));
    return 0.0f; // a step button follows the pointer only
}

void control_mapper_bmc_enum::OnValueChanged() {
    // Step buttons are left out, because GetPosition gives 0 for them and showing that would
    // release a button still held down.
    if (GetWidget() && (is_radio() || is_selector())) show(GetPosition());
}

void control_mapper_bmc_enum::OnPositionChanged(float position) {
    generic_parameter* p = GetWatched();
    if (is_radio()) {
        // A release never clears the selection.
        if (p && position > 0.0f) p->SetValueText(value_text_);
        return;
    }
    if (is_selector()) {
        if (p) p->SetValueNormalised(position);
        return;
    }
    show(position); // pressed while held, released afterwards
    if (p && position > 0.0f) step(*p);
}

void control_mapper_bmc_enum::step(generic_parameter& p) {
    const CString list = p.GetEnumList();
    it_enum_list it(list);
    it.First();
    if (it.IsDone()) return; // nothing to step through
    // Read before find_value moves the iterator, since wrapping forward needs it.
    const int first = it.CurrentItem()->value;
    const int v = text_to_int(p.GetValueText(), 10);
    const bool found = it.find_value(v);
    const int index = found ? it.CurrentItem()->index : -1;
    std::optional<int> result;
    if (mode_ == step_forward) {
        if (found) {
            it.Next();
            if (!it.IsDone()) result = it.CurrentItem()->value;
        }
        if (!result) result = first; // past the last entry, or not in the list
    } else {
        // With entries 10, 20, 30, going back from 20 (index 1) gives 10; from 10 (index 0), or
        // from an unlisted value (index -1), it wraps to 30.
        if (index > 0 && it.find_index(index - 1)) result = it.CurrentItem()->value;
        if (!result) result = enum_list_last_value(list);
    }
    p.SetValueText(int_to_text(*result));
}
