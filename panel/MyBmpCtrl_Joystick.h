#pragma once
// An image widget that moves its whole image in two dimensions: "Position
// X" runs left to right, "Position Y" bottom to top, both 0..1, across the
// widget's area. UI thread only.

#include "panel/CMyBmpCtrl2.h"

class MyBmpCtrl_Joystick : public CMyBmpCtrl2 {
public:
    static constexpr uint32_t joystick_flags = 0x830;

    MyBmpCtrl_Joystick();

    bool AcceptsMouse() override { return true; }
    void Open() override;
    void OnPaintMouseMove(unsigned flags, int x, int y) override;
    CPoint GetImageOrigin() override;
    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    float GetX() const { return jx_; }
    float GetY() const { return jy_; }

private:
    control_addin<float, MetaData_float> position_x_{this};
    control_addin<float, MetaData_float> position_y_{this};
    float jx_ = 0.0f, jy_ = 0.0f;
};
