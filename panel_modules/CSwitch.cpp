/*
 * Registers the switch module for serialization and passes its type to CUG.
 */
#include "panel_modules/CSwitch.h"

QV_IMPLEMENT_SERIAL(CSwitch, CUG, 1)

CSwitch::CSwitch(Module_Info* type) : CUG(type) {}
