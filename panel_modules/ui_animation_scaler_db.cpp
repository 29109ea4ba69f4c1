/*
 * Turns a change of the decibel control into a meter position. PrepareFeaturePlug lends the two
 * member ends to their pins, OnControlChanged writes the converted level, and the destructor takes
 * the ends back before the members go.
 */
#include "panel_modules/ui_animation_scaler_db.h"

#include "document/CPlug2.h"
#include "panel_modules/supplied_ends.h"
#include "panel_modules/ui_param_float_out.h"

QV_IMPLEMENT_SERIAL(ui_animation_scaler_db, CUG, 1)

ui_animation_scaler_db::ui_animation_scaler_db(Module_Info* type) : CUG(type) {}

ui_animation_scaler_db::~ui_animation_scaler_db() {
    forget_supplied_ends(this);
}

void ui_animation_scaler_db::PrepareFeaturePlug(int pin_index, CPlug2* plug) {
    if (!plug) return;
    if (pin_index == pn_animation_position) plug->SetFeatureVariable(&position_);
    if (pin_index == pn_db) plug->SetFeatureControl(&db_);
}

float ui_animation_scaler_db::position_of_db(float db) {
    const float u = ui_param_float_out::vu_stretch(db);
    // The negated test also catches NaN, which gives 0.
    if (!(u > 0.0f)) return 0.0f;
    return u < 1.0f ? u : 1.0f;
}

void ui_animation_scaler_db::OnControlChanged(generic_control* c) {
    if (c == &db_) position_.SetValue(position_of_db(db_.GetValue()));
}
