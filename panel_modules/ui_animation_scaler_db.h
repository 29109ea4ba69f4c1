#pragma once
// "UiAnimationScaleDb": follows the decibel level it reads through "Db" and
// puts it on a meter image's 0..1 "Animation Position" by the VU stretch
// curve. Nothing runs the other way.
//
// UI thread only.

#include "document/CUG.h"
#include "document/control.h"

class ui_animation_scaler_db : public CUG {
    QV_DECLARE_SERIAL(ui_animation_scaler_db)

public:
    enum pin : int { pn_animation_position, pn_db };

    explicit ui_animation_scaler_db(Module_Info* type = nullptr);
    ~ui_animation_scaler_db() override;

    void PrepareFeaturePlug(int pin_index, CPlug2* plug) override;
    void OnControlChanged(generic_control* c) override;

    // The stretch curve kept to 0..1.
    static float position_of_db(float db);

    variable_addin<float, MetaData_float>& Position() { return position_; }

private:
    variable_addin<float, MetaData_float> position_{this};
    control_addin<float, MetaData_float> db_{this};
};
