// The gestures of CMyBmpCtrl: drags, button presses, frame steps and keys.
#include "panel/CMyBmpCtrl.h"

#include "framework/gui/window_constants.h"
#include "panel/bmp_gestures.h"

#include <algorithm>
#include <cmath>

namespace {

// Direction of an arrow key, 0 for other keys.
int key_step(unsigned key) {
    switch (key) {
    case VK_UP: case VK_RIGHT: return 1;
    case VK_DOWN: case VK_LEFT: return -1;
    default: return 0;
    }
}

// Button and step images ignore the arrow keys.
bool moves_by_keys(int mode) {
    return mode == CMyBmpCtrl::mode_vertical || mode == CMyBmpCtrl::mode_horizontal || mode == CMyBmpCtrl::mode_rotary;
}

} // namespace

// A latching button goes from 0 to 100 and from any other position to 0. Without latching every
// press writes 100, and the release handlers bring it back to 0.
void CMyBmpCtrl::press_button() { SetPosition(latching && position_ != 0.0f ? 0.0f : 100.0f); }

// One frame on, wrapping. Ends when the frame changed or the position came
// back; a bound parameter that refuses every value would never let either
// happen, so one pass over the frames is the most it tries.
void CMyBmpCtrl::step_frame() {
    const int last = image_->last_frame;
    if (last <= 0) return;
    const int before = int(std::trunc(position_));
    const int offset_before = frame_offset_;
    for (int tries = 0; tries <= last; ++tries) {
        // The first clamp keeps a huge float within what an int can hold before it is truncated;
        // the second gives the working range 0..100.
        const int now = std::clamp(int(std::trunc(std::clamp(position_, -1.0f, 101.0f))), 0, 100);
        // Nearest frame, then one on: with last 3, position 33 gives (99 + 50) / 100 = 1, so frame
        // 2 and position 66 follow. The rounding makes up for the fraction lost in 2 * 100 / 3.
        int next = (now * last + 50) / 100 + 1;
        if (next > last) next = 0;
        SetPosition(float(next * 100 / last));
        if (int(std::trunc(position_)) == before || frame_offset_ != offset_before) return;
    }
    // Refused all the way round: show what the mapper holds again.
    if (mapper_) ShowPosition(mapper_->GetPosition());
}

void CMyBmpCtrl::OnPaintLButtonDown(unsigned flags, int x, int y) {
    if (image_ && !TestFlags(VF_READ_ONLY)) {
        // The capture marks the gesture as running; without it, moves and the release leave the
        // position alone.
        SetCapture();
        switch (image_->mode) {
        case mode_button: press_button(); break;
        case mode_step: step_frame(); break;
        default:
            SetDragPoint(CPoint(x, y));
            rotary_vote_ = 0.0f;
            break;
        }
    }
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

void CMyBmpCtrl::OnPaintLButtonUp(unsigned flags, int x, int y) {
    if (holds_capture()) {
        ReleaseCapture();
        // Only a momentary button springs back; a latching one keeps what the press wrote.
        if (image_ && image_->mode == mode_button && !latching) SetPosition(0.0f);
    }
    CPaintObject::OnPaintLButtonUp(flags, x, y);
}

void CMyBmpCtrl::OnPaintMouseMove(unsigned flags, int x, int y) {
    if (!holds_capture()) return;
    // An image that goes away in mid-drag leaves a horizontal drag.
    const int mode = image_ ? image_->mode : mode_horizontal;
    if (mode == mode_rotary) drag_rotary(flags, x, y);
    else if (mode != mode_button && mode != mode_step) drag_linear(flags, x, y);
    SetDragPoint(CPoint(x, y));
}

void CMyBmpCtrl::drag_linear(unsigned flags, int x, int y) {
    const double factor = (flags & MK_CONTROL) ? 0.1 : 0.5; // position units per pixel
    const CPoint d = GetDragPoint();
    const int mode = image_ ? image_->mode : mode_horizontal;
    // Screen y grows downwards, hence the minus: 10 pixels up add 5, or 1 with Control.
    const double p = mode == mode_vertical ? position_ - factor * (y - d.y) : position_ + factor * (x - d.x);
    SetPosition(float(std::clamp(p, 0.0, 100.0)));
}

void CMyBmpCtrl::drag_rotary(unsigned flags, int x, int y) {
    rotary_move m;
    const bool round = measure_rotary(GetRect().Size(), CPoint(x, y), GetDragPoint(), m);
    // The vote is an average that leans to recent moves and stays within -1..1. From 1 it takes
    // three opposing moves (0.5, 0.125, -0.156) to change from turning to vertical movement.
    if (round) rotary_vote_ = rotary_vote_ * 0.75f + (std::abs(m.turn) > std::abs(m.weight * m.dv) ? 0.25f : -0.25f);
    double p;
    // A turn counts in full whatever the keys; Control slows only the vertical movement.
    if (round && rotary_vote_ > 0) p = position_ + m.turn;
    else p = position_ - m.dv * ((flags & MK_CONTROL) ? 0.1 : 1.0);
    SetPosition(float(std::clamp(p, 0.0, 100.0)));
}

void CMyBmpCtrl::OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    if (image_) {
        const int mode = image_->mode;
        const int d = key_step(key);
        // One unit per key message, held to 0..100, so a key kept down runs to the end and stays
        // there.
        if (moves_by_keys(mode) && d != 0) SetPosition(std::clamp(position_ + float(d), 0.0f, 100.0f));
        else if (mode == mode_button && key == VK_SPACE) press_button();
    }
    CPaintObject::OnPaintKeyDown(key, repeat, flags);
}

void CMyBmpCtrl::OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    // Ends the press that the space bar began, as letting go of the mouse does.
    if (image_ && image_->mode == mode_button && !latching && key == VK_SPACE) SetPosition(0.0f);
    CPaintObject::OnPaintKeyUp(key, repeat, flags);
}
