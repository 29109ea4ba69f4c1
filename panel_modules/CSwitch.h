#pragma once
// The document module of "Switch (1->Many)" and "Switch (Many->1)". It has
// a stored class name of its own and nothing else: the spare pin that
// duplicates itself when wired and the "{AUTO}" list of its "Choice" pin
// are the plain module's.
//
// UI thread.

#include "document/CUG.h"

class CSwitch : public CUG {
    QV_DECLARE_SERIAL(CSwitch)

public:
    explicit CSwitch(Module_Info* type = nullptr);
};
