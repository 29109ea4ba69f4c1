#pragma once
// The document module of the old "Button" module: a panel control with
// double slots and nothing of its own, so that patches holding it load with
// their values.
//
// UI thread.

#include "document/CControl.h"

class Ctl_PushButton : public CControl {
    QV_DECLARE_SERIAL(Ctl_PushButton)

public:
    explicit Ctl_PushButton(Module_Info* type = nullptr);
    // Its value is a number: the host records the user's presses.
    bool CanBeAutomated() const override { return true; }
};
