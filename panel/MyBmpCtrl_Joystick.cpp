/*
 * Turns a captured mouse drag into two 0..1 values and places the widget's image by them. A drag
 * updates jx_ and jy_ and then the two controls. A change of a control comes back through
 * OnControlChanged, which limits it, refreshes the frame offset and repaints.
 */
#include "panel/MyBmpCtrl_Joystick.h"

#include "framework/gui/window_constants.h"

#include <algorithm>
#include <cmath>

namespace {

// std::clamp would pass NaN through, so a value that is not finite gives 0.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

} // namespace

MyBmpCtrl_Joystick::MyBmpCtrl_Joystick() { SetFlags(joystick_flags, true); }

bool MyBmpCtrl_Joystick::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0: d.SetControl("Animation Position", DT_FLOAT, &animation_position_); d.output = true; return true;
    case 1: d.SetControl("Position X", DT_FLOAT, &position_x_); d.output = true; return true;
    case 2: d.SetControl("Position Y", DT_FLOAT, &position_y_); d.output = true; return true;
    case 3: d.SetControl("Filename", DT_TEXT, &filename_, "bmp"); return true;
    case 4: d.SetControl("Mouse Down", DT_BOOL, &mouse_down_); return true;
    default: return false;
    }
}

// The free space is scaled by the position: area 100, padded width 40 and jx_ 0.25 give 15 before
// the padding. An image larger than the area makes that space negative and slides the other way.
CPoint MyBmpCtrl_Joystick::GetImageOrigin() {
    if (!image_) return CPoint();
    const CSize area = GetRect().Size(), padded = image_->GetPaddedSize();
    const CPoint pad = image_->GetPaddingOffset();
    return {int(std::trunc((area.cx - padded.cx) * double(jx_))) + pad.x,
            int(std::trunc((1 - double(jy_)) * (area.cy - padded.cy))) + pad.y};
}

void MyBmpCtrl_Joystick::OnPaintMouseMove(unsigned flags, int mx, int my) {
    if (!holds_capture()) return;
    // A drag of 200 pixels crosses the whole range, or 1000 with Ctrl held.
    const double factor = (flags & MK_CONTROL) ? 0.001 : 0.005;
    const CPoint d = GetDragPoint();
    const float x = unit(float(jx_ + factor * (mx - d.x)));
    const float y = unit(float(jy_ - factor * (my - d.y)));
    if (x != jx_) {
        jx_ = x;
        position_x_.SetValue(x);
    }
    if (y != jy_) {
        jy_ = y;
        position_y_.SetValue(y);
    }
    SetDragPoint(CPoint(mx, my));
}

void MyBmpCtrl_Joystick::OnControlChanged(generic_control* c) {
    CMyBmpCtrl2::OnControlChanged(c);
    if (c != &position_x_ && c != &position_y_) return;
    if (c == &position_x_) jx_ = unit(position_x_.GetValue());
    else jy_ = unit(position_y_.GetValue());
    frame_offset_ = ComputeFrameOffset();
    Repaint();
}

void MyBmpCtrl_Joystick::Open() {
    CMyBmpCtrl2::Open();
    // Takes over the values both controls already hold.
    OnControlChanged(&position_x_);
    OnControlChanged(&position_y_);
}
