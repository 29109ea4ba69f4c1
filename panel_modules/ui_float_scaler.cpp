/*
 * Scales a float by a factor and an offset in both directions. With factor 0.1 and offset 2, a
 * Value In of 5 gives 2.5, and 2.5 set on Value Out gives 5 back. The two handlers share writing_,
 * so the write one makes does not start the other.
 */
#include "panel_modules/ui_float_scaler.h"

#include "document/CPlug2.h"
#include "panel_modules/supplied_ends.h"

QV_IMPLEMENT_SERIAL(ui_float_scaler, CUG, 1)

ui_float_scaler::ui_float_scaler(Module_Info* type) : CUG(type) {}

ui_float_scaler::~ui_float_scaler() {
    // The plugs hold pointers to this object's members, so they must drop them before the members
    // are destroyed.
    forget_supplied_ends(this);
}

void ui_float_scaler::PrepareFeaturePlug(int pin_index, CPlug2* plug) {
    if (!plug) return;
    switch (pin_index) {
    case pn_value_in:
        plug->SetFeatureVariable(&value_in_);
        break;
    case pn_multiply_by:
        plug->SetFeatureVariable(&multiply_by_);
        break;
    case pn_add:
        plug->SetFeatureVariable(&add_);
        break;
    case pn_value_out:
        plug->SetFeatureControl(&value_out_);
        break;
    default:
        break;
    }
}

void ui_float_scaler::Setup(bool loaded) {
    CUG::Setup(loaded);
    if (!loaded) multiply_by_.SetValue(0.1f);
}

void ui_float_scaler::OnFeatureChanged(generic_variable* v) {
    CUG::OnFeatureChanged(v);
    // Only Value In triggers the sum; a new factor or offset is used at its next change.
    if (v != &value_in_ || writing_) return;
    plug_reentry_guard guard(writing_);
    value_out_.SetValue(value_in_.GetValue() * multiply_by_.GetValue() + add_.GetValue());
}

void ui_float_scaler::OnControlChanged(generic_control* c) {
    // A factor of 0 cannot be undone by division, so Value In then keeps its value.
    if (c != &value_out_ || writing_ || multiply_by_.GetValue() == 0.0f) return;
    plug_reentry_guard guard(writing_);
    value_in_.SetValue((value_out_.GetValue() - add_.GetValue()) / multiply_by_.GetValue());
}
