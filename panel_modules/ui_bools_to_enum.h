#pragma once
// "Bools to List": one bool input per entry of the list its "Value" drives,
// named after the entries; switching an input to true selects its entry,
// and exactly the selected entry's input reads true. The inputs follow the
// list when it changes (a shorter list drops unwired inputs from the end),
// but not while a patch is read: a stored module keeps its stored inputs,
// which show the selection once it is set up.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_bools_to_enum : public CUG_ui {
    QV_DECLARE_SERIAL(ui_bools_to_enum)

public:
    explicit ui_bools_to_enum(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void Serialize(CArchive& ar) override;
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;
    void OnControlMetadataChanged(generic_control* c) override;

private:
    CString List() const;
    void RebuildInputs();

    control_addin<short, MetaData_enum> value_{this};
    bool loading_ = false;
};
