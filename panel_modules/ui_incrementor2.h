#pragma once
// "Increment2": steps the list selection it drives through "Value" once
// each time its own "Increment" input changes to false, back for
// "Decrement"; "Wrap" goes round at the ends.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_incrementor2 : public CUG_ui {
    QV_DECLARE_SERIAL(ui_incrementor2)

public:
    explicit ui_incrementor2(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;

    variable_addin<bool, MetaData_none>& Increment() { return increment_; }
    variable_addin<bool, MetaData_none>& Decrement() { return decrement_; }

private:
    control_addin<short, MetaData_enum> value_{this};
    variable_addin<bool, MetaData_none> increment_{this};
    variable_addin<bool, MetaData_none> decrement_{this};
    variable<bool, MetaData_none> wrap_;
};
