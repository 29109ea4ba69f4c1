#pragma once
// The panel side of the patch-memory bridges: modules of a fixed pin list
// whose panel-side pins (feature plugs) carry value ends the module owns
// (CUG::PrepareFeaturePlug), one of them the plug that owns a per-program
// parameter, the patch-memory plug. The "Name" pin is a relay bound at
// set-up to that parameter's name: reading it gives the name, writing it
// renames the parameter; without a parameter it reads empty and ignores
// writes. The kinds are in ui_param_enum_in.h, ui_param_float_in2.h,
// ui_param_float_out2.h and ui_param_text_in.h.
//
// UI thread only.

#include "document/CUG.h"
#include "document/control.h"

class ui_param_bridge : public CUG {
public:
    ui_param_bridge(Module_Info* type, int name_pin);
    ~ui_param_bridge() override;

    // "Name" gets the relay; other pins the end EndOfPin gives, if any.
    void PrepareFeaturePlug(int pin_index, CPlug2* plug) override;
    // CUG's, then the relay bound to the patch-memory plug's parameter.
    void Setup(bool loaded) override;

    control_relay<CString, MetaData_filename>& NameRelay() { return name_; }

protected:
    // The plug whose per-program parameter the module stands for; none.
    virtual CPlug2* PatchMemoryPlug() const = 0;
    // The module's own end for a pin: a variable for an input, a control for
    // an output; none leaves the plug to make its own.
    virtual generic_feature* VariableOfPin(int pin_index) { return (void)pin_index, nullptr; }
    virtual generic_control* ControlOfPin(int pin_index) { return (void)pin_index, nullptr; }
    // For the destructors of the kinds, whose ends go before the plugs do:
    // the plugs forget the ends this module gave them.
    void ForgetSuppliedEnds();

private:
    int name_pin_;
    control_relay<CString, MetaData_filename> name_;
};
