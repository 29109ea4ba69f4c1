#pragma once
// The base of parameter controls described by a feature list: a panel
// control (CControl) whose features become its plugs like a GUI-thread
// module's (CUG_ui.h), with a stored "Long Name" text. Wired from one of
// its outputs (not MIDI) to a pin, it takes over that pin's value in every
// slot, keeps its own title and range, and stops following program changes
// when the pin's value is not kept per program (pin flag 0x2).
//
// UI thread only.

#include "document/CControl.h"

class ui_control2 : public CControl {
    QV_DECLARE_SERIAL(ui_control2)

public:
    explicit ui_control2(Module_Info* type = nullptr);

    // CControl's (a stored single slot spreads over the others); a new
    // module gets one feature plug per feature.
    void Setup(bool loaded) override;
    void OnFeaturesChanged() override;
    // Every wire from one of its own outputs, not only the first.
    void OnLineConnected(CLine2* wire) override;

    variable_addin<CString, MetaData_filename>& LongName() { return long_name_; }

protected:
    variable_addin<CString, MetaData_filename> long_name_{this};
};
