#pragma once
// "Spring": when the "Mouse Down" it is wired to reads false (the mouse
// released), the knob's "Normalised Value" goes back to "Reset Value".
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_spring : public CUG_ui {
    QV_DECLARE_SERIAL(ui_spring)

public:
    explicit ui_spring(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

private:
    control_addin<float, MetaData_float> normalised_value_{this};
    control_addin<bool, MetaData_none> mouse_down_{this};
    variable<float, MetaData_float> reset_value_;
};
