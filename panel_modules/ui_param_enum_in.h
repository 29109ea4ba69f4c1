#pragma once
// The list bridges of patch memory (ui_param_bridge.h):
//   "PatchMemListIn2"  ui_param_enum_in2   a list chosen on the panel to the
//                      engine: "Value" owns the per-program parameter and
//                      its engine half passes it to "List Out"; the module
//                      wired to "List Out" hands its list (and value) back
//                      along the wire when its list changes.
//   "PatchMemListIn_B" ui_param_enum_in_B  a list kept per program for
//                      panel lists alone: "Value" and "List Out" are the two
//                      sides of one relay, so the parameter reads and writes
//                      the list variable "List Out" is bound to.
// UI thread only.

#include "panel_modules/ui_param_bridge.h"

class ui_param_enum_in2 : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_enum_in2)

public:
    enum pin : int { pn_name, pn_value, pn_list_out };

    explicit ui_param_enum_in2(Module_Info* type = nullptr);
    ~ui_param_enum_in2() override;

    // A loaded module takes the list "List Out" drives into "Value".
    void Setup(bool loaded) override;
    // From the module "List Out" drives: 27 its list changed (the list and
    // then the value into "Value"), 47 its value changed.
    void QueryPlug(CPlug2* plug, CPlug2* origin, int code) override;

    variable_addin<short, MetaData_enum>& Value() { return value_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return FindPlugByName("Value"); }
    generic_feature* VariableOfPin(int pin_index) override;

private:
    variable_addin<short, MetaData_enum> value_{this};
};

class ui_param_enum_in_B : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_enum_in_B)

public:
    enum pin : int { pn_name, pn_value, pn_list_out };

    explicit ui_param_enum_in_B(Module_Info* type = nullptr);
    ~ui_param_enum_in_B() override;

    // A loaded module takes the list of the plug "List Out" drives.
    void Setup(bool loaded) override;

    control_relay<short, MetaData_enum>& ListRelay() { return list_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return FindPlugByName("Value"); }
    generic_feature* VariableOfPin(int pin_index) override;
    generic_control* ControlOfPin(int pin_index) override;

private:
    control_relay<short, MetaData_enum> list_;
};
