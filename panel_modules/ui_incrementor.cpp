/*
 * Moves a bound list selection one entry at a time, driven by two bool controls whose changes
 * arrive in OnControlChanged; step_value does the move.
 */
#include "panel_modules/ui_incrementor.h"

#include "panel_modules/step_value.h"

QV_IMPLEMENT_SERIAL(ui_incrementor, CUG_ui, 1)

ui_incrementor::ui_incrementor(Module_Info* type) : CUG_ui(type) {}

bool ui_incrementor::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Value", DT_ENUM, &value_);
        return true;
    case 1:
        d.SetControl("Increment", DT_BOOL, &increment_);
        return true;
    case 2:
        d.SetControl("Decrement", DT_BOOL, &decrement_);
        return true;
    case 3:
        // Read only at the moment of a step, so switching it moves nothing by itself.
        d.SetVariable("Wrap", DT_BOOL, &wrap_);
        return true;
    default:
        return false;
    }
}

void ui_incrementor::OnControlChanged(generic_control* c) {
    if (c != &increment_ && c != &decrement_) return;
    // Bindings made while a patch is read report too: they must not move
    // the stored selection.
    if (!IsDocumentLoaded()) return;
    // A button reports true when pressed and false when released; acting on false alone makes one
    // click one step.
    if (c == &increment_ && !increment_.GetValue()) step_value(value_, true, wrap_.GetValue());
    if (c == &decrement_ && !decrement_.GetValue()) step_value(value_, false, wrap_.GetValue());
}
