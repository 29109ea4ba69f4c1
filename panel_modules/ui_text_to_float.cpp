/*
 * Converts between a text and a number in both directions. A new text is parsed into the value; a
 * new value, or a new number of decimals, is printed back into the text.
 */
#include "panel_modules/ui_text_to_float.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"

QV_IMPLEMENT_SERIAL(ui_text_to_float, CUG_ui, 1)

ui_text_to_float::ui_text_to_float(Module_Info* type) : CUG_ui(type) {
    decimal_places_.SetEnumList(decimal_places_list);
    decimal_places_.SetValueSilently(-1);
}

bool ui_text_to_float::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("Value", DT_FLOAT, &value_);
        return true;
    case 1:
        d.SetVariable("Text", DT_TEXT, &text_);
        return true;
    case 2:
        d.SetVariable("Decimal Places", DT_ENUM, &decimal_places_, decimal_places_list);
        return true;
    default:
        return false;
    }
}

void ui_text_to_float::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    if (v == &text_ && !writing_) value_.SetValue(static_cast<float>(text_to_double(text_.GetValue())));
    // Prints the present value again in the new format; the number itself does not change.
    if (v == &decimal_places_) OnControlChanged(&value_);
}

void ui_text_to_float::OnControlChanged(generic_control* c) {
    if (c != &value_) return;
    // Without the guard the rounded text would replace the number: 1.234 shown with one decimal is
    // "1.2" and would come back as 1.2.
    plug_reentry_guard guard(writing_);
    text_.SetValue(float_to_text(value_.GetValue(), decimal_places_.GetValue()));
}
