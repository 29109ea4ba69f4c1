#pragma once
// Moves a stepper's list selection one entry up or down (list_step.h) and
// writes it through the control; nothing without a list. UI thread only.

#include "document/control.h"

void step_value(control_std<short, MetaData_enum>& value, bool up, bool wrap);
