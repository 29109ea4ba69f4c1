#pragma once
// "Int to List": "In" carries a value of the list "Out" is bound to, "Out"
// that entry's position (0 first). A value no entry has, or a position past
// the list's end, leaves the other side as it is.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_int_to_list : public CUG_ui {
    QV_DECLARE_SERIAL(ui_int_to_list)

public:
    explicit ui_int_to_list(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    // A loaded one writes Out from its stored In.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    variable_addin<int, MetaData_none>& In() { return in_; }

private:
    CString List() const;
    void WriteOutFromIn();

    variable_addin<int, MetaData_none> in_{this};
    control_addin<short, MetaData_enum> out_{this};
};
