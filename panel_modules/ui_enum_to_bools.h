#pragma once
// "List To Bools": of its bool outputs, the one at the position "List"
// selects (0 first after "List") reads true and the one before it false;
// an output set true downstream selects its position. The last output is a
// "Spare" that duplicates itself when wired; pointing at it, or past the
// end, changes nothing. Removing an output selects position 0.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_enum_to_bools : public CUG_ui {
    QV_DECLARE_SERIAL(ui_enum_to_bools)

public:
    explicit ui_enum_to_bools(Module_Info* type = nullptr);
    ~ui_enum_to_bools() override;

    bool GetFeature(int index, feature_description& d) override;
    // A new one gets its first Spare; a loaded one selects once.
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;
    void RemovePlug(CPlug2* plug) override;
    // Going away, it writes nothing upstream.
    void Delete() override;

    variable_addin<short, MetaData_enum>& List() { return list_; }

private:
    void Select();

    variable_addin<short, MetaData_enum> list_{this};
    generic_control* active_ = nullptr; // not owned
    bool destroying_ = false;
};
