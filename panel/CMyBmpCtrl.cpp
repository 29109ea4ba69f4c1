/*
 * Shows one picture of a skin image, chosen by a position of 0 to 100. ComputeFrameOffset turns
 * the position into a pixel offset kept in frame_offset_; Paint only reads it, and UpdateFrame
 * repaints only when it changes, so small moves within one frame cost no drawing. The image is
 * fetched when first needed, for measuring or opening, and released on Close.
 */
#include "panel/CMyBmpCtrl.h"

#include "framework/gui/window_constants.h"
#include "panel/SkinInfo.h"
#include "panel/bmp_drawing.h"
#include "panel/bmp_gestures.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN passes through std::clamp unchanged, so values are screened here before they become
// integers.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

CMyBmpCtrl::CMyBmpCtrl(const CString& image_name, control_mapper_bmc* mapper)
    : image_name_(image_name), mapper_(mapper) {
    if (mapper_) mapper_->SetWidget(this);
    SetFlags(widget_flags, true);
}

CMyBmpCtrl::~CMyBmpCtrl() {
    // The close comes first so that whatever it runs still finds the mapper alive.
    Close();
    delete mapper_;
    image_.Release();
}

CString CMyBmpCtrl::GetToolTipText() { return mapper_ ? mapper_->GetToolTipText() : CString(); }

bool CMyBmpCtrl::AcceptsMouse() { return !(image_ && (image_->type == type_bar_graph || image_->mode == -1)); }

void CMyBmpCtrl::OnCommand(int id, int, int) {
    if (mapper_) mapper_->OnCommand(GetViewKind(), id);
}

bool CMyBmpCtrl::fetch_image() {
    // A failed fetch leaves image_ empty, so the next Open or GetPreferredSize tries again.
    if (!image_)
        if (SkinInfo* skin = GetSkin()) image_ = skin->GetBitmap(image_name_, 0);
    return bool(image_);
}

void CMyBmpCtrl::Open() {
    if (!fetch_image()) return;
    // The mapper works in 0..1, this widget in 0..100.
    position_ = finite(mapper_ ? mapper_->GetPosition() * 100.0f : position_);
    CPaintObject::Open();
    frame_offset_ = ComputeFrameOffset();
}

void CMyBmpCtrl::Close() {
    CPaintObject::Close();
    image_.Release();
}

CSize CMyBmpCtrl::GetPreferredSize() { return fetch_image() ? image_->GetPaddedSize() : CSize(20, 20); }

int CMyBmpCtrl::ComputeFrameOffset() {
    const CAnimBitmap* b = image_.get();
    if (!b) return 0;
    const double p = finite(position_);
    const int ip = std::clamp(to_int_clamped(p + 0.5), 0, 100);
    const double fn = std::clamp(p * 0.01, 0.0, 1.0);
    switch (b->type) {
    case type_slider: {
        const auto [start, end] = b->GetRange();
        const double span = double(end) - start;
        // Vertical sliders count back from the end, so a higher position lies further up. With a
        // range of 10 to 60, position 20 gives 20 horizontally and 50 vertically.
        return b->mode != mode_vertical ? to_int_clamped(start + span * ip * 0.01)
                                        : to_int_clamped(end - span * ip * 0.01);
    }
    case type_knob: {
        const int last = std::max(b->last_frame, 0);
        // Rounds to the nearest frame in whole numbers: with last frame 30, position 50 gives 1550
        // / 100, frame 15.
        if (rotation_sweep == 0.0f) return (ip * last + 50) / 100 * b->frame_height;
        double v = (mapper_ ? mapper_->GetPosition() : p * 0.01) * double(rotation_sweep) + rotation_offset;
        // Wraps once round the turn: a sweep of 0.5 and an offset of 0.75 at mapper position 0.8
        // give 1.15, so 0.15.
        if (v < 0) v += 1;
        if (v > 1) v -= 1;
        v = std::clamp(finite(float(v)), 0.0f, 1.0f);
        int frame = to_int_clamped((last + 1) * v + 0.5);
        // A full turn looks like its start: with 32 frames, v = 1 comes out beyond frame 31 and
        // shows frame 0.
        if (frame > last) frame = 0;
        return frame * b->frame_height;
    }
    case type_bar_graph: {
        const int lit = to_int_clamped((b->segment_count + 1.0) * fn);
        // Here range_end is the step per lit segment. Nine segments at position 50 light 5; with a
        // step of 6 and a start of 4 the offset is 33.
        return to_int_clamped(double(lit) * b->range_end + b->range_start - 1);
    }
    default: return 0;
    }
}

void CMyBmpCtrl::Paint(CDC* dc) {
    const CAnimBitmap* b = image_.get();
    if (!b || !IsOpen()) return;
    const CPoint o = b->GetPaddingOffset();
    const int off = frame_offset_;
    switch (b->type) {
    case type_slider: {
        b->AlphaBlit(dc, o.x, o.y, b->frame_width, b->frame_height, 0, 0);
        // The handle's leading pixels left of (or above) the track are cut.
        const CRect& h = b->handle_rect;
        // An offset of -3 gives a cut of 3, so a handle 10 wide shows its last 7 columns at the
        // track's edge.
        const int cut = std::max(-off, 0), at = std::max(off, 0);
        if (b->mode != mode_vertical)
            b->AlphaBlit(dc, o.x + at, o.y + h.top, h.Width() - cut, h.Height(), h.left + cut, h.top);
        else
            b->AlphaBlit(dc, o.x + h.left, o.y + at, h.Width(), h.Height() - cut, h.left, h.top + cut);
        break;
    }
    case type_knob: draw_frame(*b, dc, o, off, &CSkinBitmap::AlphaBlit); break;
    case type_bar_graph: draw_bar_graph(*b, dc, o, off, &CSkinBitmap::AlphaBlit); break;
    default: break; // a button draws nothing of its own
    }
}

void CMyBmpCtrl::SetPosition(float p) {
    if (p == position_) return;
    // Stored before the mapper is told, so an answer through ShowPosition during that call has the
    // last word.
    position_ = p;
    if (!IsOpen()) return;
    if (mapper_) mapper_->OnPositionChanged(p * 0.01f);
    else UpdateFrame();
}

void CMyBmpCtrl::ShowPosition(float v) {
    position_ = v * 100.0f;
    if (IsOpen()) UpdateFrame();
}

void CMyBmpCtrl::UpdateFrame() {
    const int off = ComputeFrameOffset();
    if (off == frame_offset_) return;
    frame_offset_ = off;
    Repaint();
}
