#pragma once
// "Text To Float": text typed into "Text" is parsed and sent on as "Value";
// a value set downstream (or a change of "Decimal Places") comes back into
// "Text" printed with that many decimals (-1: chosen by magnitude). A guard
// keeps the re-formatted text from being parsed again.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_text_to_float : public CUG_ui {
    QV_DECLARE_SERIAL(ui_text_to_float)

public:
    static constexpr const char* decimal_places_list = "<auto>=-1,0,1,2,3,4,5,6,7,8,9,10";

    explicit ui_text_to_float(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    variable_addin<CString, MetaData_filename>& Text() { return text_; }
    variable_addin<short, MetaData_enum>& DecimalPlaces() { return decimal_places_; }

private:
    control_addin<float, MetaData_float> value_{this};
    variable_addin<CString, MetaData_filename> text_{this};
    variable_addin<short, MetaData_enum> decimal_places_{this};
    bool writing_ = false;
};
