#pragma once
// "Increment": steps the list selection it drives through "Value" to the
// next entry when the trigger "Increment" is wired to reads false (a button
// released), to the previous one for "Decrement"; "Wrap" goes round at the
// ends. A trigger bound while a patch is being read does not step, so a
// loaded patch keeps its stored selection; one wired by the user does.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_incrementor : public CUG_ui {
    QV_DECLARE_SERIAL(ui_incrementor)

public:
    explicit ui_incrementor(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

private:
    control_addin<short, MetaData_enum> value_{this};
    control_addin<bool, MetaData_none> increment_{this};
    control_addin<bool, MetaData_none> decrement_{this};
    variable<bool, MetaData_none> wrap_;
};
