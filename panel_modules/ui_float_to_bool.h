#pragma once
// "Float To Bool": "Out" is true while "In" is above 0; a true set
// downstream writes 10 into "In", a false 0.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_float_to_bool : public CUG_ui {
    QV_DECLARE_SERIAL(ui_float_to_bool)

public:
    explicit ui_float_to_bool(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    // A loaded one writes Out from its stored In.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    variable_addin<float, MetaData_float>& In() { return in_; }

private:
    variable_addin<float, MetaData_float> in_{this};
    control_addin<bool, MetaData_none> out_{this};
};
