#pragma once
// "Bool Splitter": copies "In" to every one of its bool outputs, and a
// value set downstream on any output back into "In" (and so to the
// others). Its outputs grow from a "Spare" that duplicates itself when
// wired.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_bool_splitter : public CUG_ui {
    QV_DECLARE_SERIAL(ui_bool_splitter)

public:
    explicit ui_bool_splitter(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    // A new one gets its first Spare.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    variable_addin<bool, MetaData_none>& In() { return in_; }

private:
    variable_addin<bool, MetaData_none> in_{this};
};
