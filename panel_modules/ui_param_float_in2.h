#pragma once
// "PatchMemFloatIn": a number chosen on the panel, kept per program, to the
// engine. "Value" owns the per-program parameter (its engine half passes
// it to "Value Out"); "Animation Position" is where it stands between "Min
// Value" and "Max Value", for a widget's 0..1 position. Moving the position
// sets the value, a value recalled by a program moves the position; while
// a patch is being read restored positions leave restored values as they
// are. A guard ends the echo of each write. (ui_param_bridge.h.)
//
// UI thread only.

#include "panel_modules/ui_param_bridge.h"

class ui_param_float_in2 : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_float_in2)

public:
    enum pin : int { pn_name, pn_value, pn_animation_position, pn_min_value, pn_max_value, pn_value_out };

    explicit ui_param_float_in2(Module_Info* type = nullptr);
    ~ui_param_float_in2() override;

    // The value's range (its metadata) becomes Min..Max.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;

    variable_addin<float, MetaData_float>& Value() { return value_; }
    variable_addin<float, MetaData_float>& Position() { return position_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return FindPlugByName("Value"); }
    generic_feature* VariableOfPin(int pin_index) override;

private:
    variable_addin<float, MetaData_float> value_{this};
    variable_addin<float, MetaData_float> position_{this};
    variable_addin<float, MetaData_float> min_{this};
    variable_addin<float, MetaData_float> max_{this};
    bool writing_ = false;
};
