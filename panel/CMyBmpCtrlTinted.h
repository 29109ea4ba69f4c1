#pragma once
// An image widget that paints a colour through a grey image: "Hue",
// "Saturation" and "Brightness" (0..1 each) make the colour, gamma-encoded.
// UI thread only.

#include "panel/CMyBmpCtrl2.h"

class CMyBmpCtrlTinted : public CMyBmpCtrl2 {
public:
    CMyBmpCtrlTinted() = default;

    int GetImageKind() override { return 1; }
    void Paint(CDC* dc) override;
    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    // The colour from the three features.
    void UpdateTint();
    COLORREF GetTint() const { return tint_; }

private:
    control_addin<float, MetaData_float> hue_{this};
    control_addin<float, MetaData_float> saturation_{this};
    control_addin<float, MetaData_float> brightness_{this};
    COLORREF tint_ = 0;
};
