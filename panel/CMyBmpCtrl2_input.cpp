// The gestures of CMyBmpCtrl2: drags, button presses, frame steps and keys.
#include "panel/CMyBmpCtrl2.h"

#include "framework/gui/window_constants.h"
#include "panel/bmp_gestures.h"

#include <cmath>

// A press on a usable image takes the capture, and the move and release handlers act only while it
// is held. A read-only widget or one without an image starts no gesture.
void CMyBmpCtrl2::OnPaintLButtonDown(unsigned flags, int x, int y) {
    mouse_down_.SetValue(true);
    if (image_ && !TestFlags(VF_READ_ONLY)) {
        SetCapture();
        switch (image_->mode) {
        case 2: SetPosition(position_ != 0.0f ? 0.0f : 1.0f); break;
        case 4: step_frame(); break;
        default:
            // The first move is measured from here, and the vote between turning and vertical
            // movement starts even.
            SetDragPoint(CPoint(x, y));
            rotary_vote_ = 0.0f;
            break;
        }
    }
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}

// One frame on, wrapping; one pass over the frames at most, since a bound
// variable that refuses the values would never end it otherwise.
void CMyBmpCtrl2::step_frame() {
    const int last = image_->last_frame;
    if (last <= 0) return;
    const float before = position_;
    const int offset_before = frame_offset_;
    for (int tries = 0; tries <= last; ++tries) {
        // Rounds to the nearest frame, then goes one on: with last 4, position 0.6 gives frame 2,
        // so frame 3 and position 0.75 come next. From 1.0 it wraps to 0.
        int next = int(std::floor(last * double(position_) + 0.5)) + 1;
        if (next > last) next = 0;
        SetPosition(float(next) / float(last));
        if (position_ == before || frame_offset_ != offset_before) return;
    }
}

void CMyBmpCtrl2::OnPaintLButtonUp(unsigned flags, int x, int y) {
    if (holds_capture()) {
        ReleaseCapture();
        mouse_down_.SetValue(false);
        if (image_ && image_->mode == 2) SetPosition(0.0f);
    }
    CPaintObject::OnPaintLButtonUp(flags, x, y);
}

void CMyBmpCtrl2::OnPaintMouseMove(unsigned flags, int x, int y) {
    if (!holds_capture()) return;
    drag(flags, x, y);
    // Each move is measured from the one before it, so pressing Control in mid-drag slows later
    // movement without a jump.
    SetDragPoint(CPoint(x, y));
}

void CMyBmpCtrl2::drag(unsigned flags, int x, int y) {
    const int mode = image_ ? image_->mode : 1;
    if (mode == 2 || mode == 4) return;
    const bool fine = (flags & MK_CONTROL) != 0;
    const CPoint d = GetDragPoint();
    if (mode == 3) {
        rotary_move m;
        // Without a size to circle, only the vertical movement counts.
        const bool round = measure_rotary(GetRect().Size(), CPoint(x, y), d, m);
        // A running average within -1..1, so one stray move does not switch the way of turning:
        // from a full vote of 1 it takes seven opposing moves to fall below zero.
        if (round) rotary_vote_ = rotary_vote_ * 0.9f + (std::abs(m.turn) > std::abs(m.weight * m.dv) ? 0.1f : -0.1f);
        const double turn = round && rotary_vote_ > 0 ? m.turn : -m.dv;
        SetPosition(float(position_ + turn * (fine ? 0.1 : 1.0) * 0.01));
        return;
    }
    // The whole range takes 200 pixels, or 1000 with Control. Since y grows downwards, mode 0
    // subtracts it and dragging up raises the position.
    const double factor = fine ? 0.001 : 0.005;
    if (mode == 0) SetPosition(float(position_ - factor * (y - d.y)));
    else SetPosition(float(position_ + factor * (x - d.x)));
}

void CMyBmpCtrl2::OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    CPaintObject::OnPaintKeyDown(key, repeat, flags);
    if (!image_) return;
    float d = 0.0f;
    if (key == VK_UP || key == VK_RIGHT) d = 0.01f;
    else if (key == VK_DOWN || key == VK_LEFT) d = -0.01f;
    const int mode = image_->mode;
    // No clamping is needed at the ends because SetPosition keeps the range.
    if (mode == 2 && key == VK_SPACE) SetPosition(1.0f);
    else if ((mode == 0 || mode == 1 || mode == 3) && d != 0.0f) SetPosition(position_ + d);
}

void CMyBmpCtrl2::OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    CPaintObject::OnPaintKeyUp(key, repeat, flags);
    if (image_ && image_->mode == 2 && key == VK_SPACE) SetPosition(0.0f);
}
