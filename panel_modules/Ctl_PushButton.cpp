/*
 * Makes a panel control whose slots hold doubles, nothing more.
 */
#include "panel_modules/Ctl_PushButton.h"

QV_IMPLEMENT_SERIAL(Ctl_PushButton, CControl, 1)

Ctl_PushButton::Ctl_PushButton(Module_Info* type) : CControl(type) {
    SetDataType(SLOT_DOUBLE);
}
