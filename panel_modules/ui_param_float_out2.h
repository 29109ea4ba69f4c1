#pragma once
// The number bridges of patch memory from the engine to the panel
// (ui_param_bridge.h); both share the engine half ug_param_float_out2,
// whose "P" hands each value arriving at "Value In" to the per-program
// parameter of the patch-memory plug:
//   "PatchMemFloatOut"  ui_param_float_out2  "Value" (the plug at position
//                       1) shown as "Animation Position" between "Min
//                       Value" and "Max Value"; nothing goes back.
//   "PatchMemFloatOutB" ui_param_float_out_b "V" (the plug at position 4)
//                       written on through "Value Out".
// UI thread only.

#include "panel_modules/ui_param_bridge.h"

class ui_param_float_out2 : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_float_out2)

public:
    enum pin : int { pn_name, pn_value, pn_p, pn_value_in, pn_animation_position, pn_min_value, pn_max_value };

    explicit ui_param_float_out2(Module_Info* type = nullptr);
    ~ui_param_float_out2() override;

    // The value's range (its metadata) becomes Min..Max.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;

    variable_addin<float, MetaData_float>& Value() { return value_; }
    variable_addin<float, MetaData_float>& Position() { return position_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return GetPlugAt(1); }
    generic_feature* VariableOfPin(int pin_index) override;

private:
    variable_addin<float, MetaData_float> value_{this};
    variable_addin<float, MetaData_float> position_{this};
    variable_addin<float, MetaData_float> min_{this};
    variable_addin<float, MetaData_float> max_{this};
};

class ui_param_float_out_b : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_float_out_b)

public:
    enum pin : int { pn_name, pn_value_out, pn_p, pn_value_in, pn_v };

    explicit ui_param_float_out_b(Module_Info* type = nullptr);
    ~ui_param_float_out_b() override;

    // "V"'s range (its metadata) becomes 0..10.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;

    variable_addin<float, MetaData_float>& V() { return v_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return GetPlugAt(4); }
    generic_feature* VariableOfPin(int pin_index) override;
    generic_control* ControlOfPin(int pin_index) override;

private:
    control_addin<float, MetaData_float> value_out_{this};
    variable_addin<float, MetaData_float> v_{this};
};
