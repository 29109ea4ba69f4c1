/*
 * Asks list_step for the neighbour of the current value in the control's enum list, and writes
 * only if there is one.
 */
#include "panel_modules/step_value.h"

#include "panel_modules/list_step.h"

void step_value(control_std<short, MetaData_enum>& value, bool up, bool wrap) {
    // The placeholder holds no list of anybody's.
    if (!value.IsConnected()) return;
    const MetaData_enum* meta = value.GetMetaData();
    if (!meta) return;
    if (const std::optional<int> next = list_step(meta->GetEnumList(), value.GetValue(), up, wrap))
        value.SetValue(static_cast<short>(*next));
}
