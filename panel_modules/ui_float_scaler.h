#pragma once
// "UiFloatScaler": Value Out := Value In x "Multiply by" + "Add", and back
// again when something downstream sets Value Out (not while the factor is
// 0). A new one multiplies by 0.1. A guard ends the echo of each write.
//
// UI thread only.

#include "document/CUG.h"
#include "document/control.h"

class ui_float_scaler : public CUG {
    QV_DECLARE_SERIAL(ui_float_scaler)

public:
    enum pin : int { pn_value_in, pn_multiply_by, pn_add, pn_value_out };

    explicit ui_float_scaler(Module_Info* type = nullptr);
    ~ui_float_scaler() override;

    void PrepareFeaturePlug(int pin_index, CPlug2* plug) override;
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    variable_addin<float, MetaData_float>& ValueIn() { return value_in_; }
    variable_addin<float, MetaData_float>& MultiplyBy() { return multiply_by_; }
    control_addin<float, MetaData_float>& ValueOut() { return value_out_; }

private:
    variable_addin<float, MetaData_float> value_in_{this};
    variable_addin<float, MetaData_float> multiply_by_{this};
    variable_addin<float, MetaData_float> add_{this};
    control_addin<float, MetaData_float> value_out_{this};
    bool writing_ = false;
};
