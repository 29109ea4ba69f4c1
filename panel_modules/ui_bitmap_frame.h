#pragma once
// "Image to Frame": an image's 0..1 "Animation Position" as the number of
// the nearest of its "Frame Count" frames, and a frame number back as a
// position. Positions that are not numbers give frame 0, huge ones stop at
// the largest int; a count below 1 counts as 1. The round trip ends on the
// equal second pass.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

class ui_bitmap_frame : public CUG_ui {
    QV_DECLARE_SERIAL(ui_bitmap_frame)

public:
    explicit ui_bitmap_frame(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnControlChanged(generic_control* c) override;

    static int frame_of(float position, int frame_count);
    static float position_of(int frame, int frame_count);

    variable_addin<float, MetaData_float>& Position() { return position_; }
    variable_addin<int, MetaData_none>& FrameCount() { return frame_count_; }

private:
    variable_addin<float, MetaData_float> position_{this};
    variable_addin<int, MetaData_none> frame_count_{this};
    control_addin<int, MetaData_none> frame_number_{this};
};
