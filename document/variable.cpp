/*
 * Passes a value on to the plug only when NotifyControls returns true; 5 arrives as 0.5.
 */
#include "document/variable.h"

#include "document/generic_parameter.h"

void variable_float_normalised_plug::OnValueChanged() {
    if (NotifyControls() && plug_) plug_->SetValueNormalised(GetValue() * 0.1f);
}
