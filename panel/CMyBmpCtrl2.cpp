/*
 * Presents a skin image through four controls: position, file name, mouse state and frame count.
 * OnControlChanged takes up a new position or file name and brings the frame offset up to date,
 * which Paint and the pixel hit test then read. Positions run from 0 to 1 here. LoadImage does
 * nothing while an image is held, so it can be called wherever one is needed; Close lets the image
 * go, and a placeholder is drawn when there is none.
 */
#include "panel/CMyBmpCtrl2.h"

#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "panel/SkinInfo.h"
#include "panel/bmp_drawing.h"
#include "panel/bmp_placeholder.h"

#include <algorithm>
#include <cmath>

CMyBmpCtrl2::CMyBmpCtrl2() { SetFlags(widget_flags, true); }

CMyBmpCtrl2::~CMyBmpCtrl2() {
    Close();
    image_.Release();
}

bool CMyBmpCtrl2::AcceptsMouse() { return !(image_ && (image_->type == 3 || image_->mode == -1)); }

bool CMyBmpCtrl2::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0: d.SetControl("Animation Position", DT_FLOAT, &animation_position_); d.output = true; return true;
    case 1: d.SetControl("Filename", DT_TEXT, &filename_, "bmp"); return true;
    case 2: d.SetControl("Mouse Down", DT_BOOL, &mouse_down_); return true;
    case 3: d.SetControl("Frame Count", DT_INT, &frame_count_); d.output = true; return true;
    default: return false;
    }
}

void CMyBmpCtrl2::OnControlChanged(generic_control* c) {
    if (c == &animation_position_) {
        if (!image_) return;
        float v = animation_position_.GetValue();
        // The finite test comes first because std::clamp would let NaN through.
        position_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        UpdateFrame();
    } else if (c == &filename_) {
        if (!IsOpen()) return;
        // Must come before LoadImage, which returns at once while an image is held.
        image_.Release();
        LoadImage();
        frame_offset_ = ComputeFrameOffset();
        // The new image may have another size, so the parent fits itself again.
        if (CVisualOb* parent = GetParent()) parent->FitToContent(this);
        Repaint();
    }
}

void CMyBmpCtrl2::LoadImage() {
    const CString name = filename_.GetValue();
    if (image_ || name.IsEmpty()) return;
    if (SkinInfo* skin = GetSkin()) image_ = skin->GetBitmap(name, GetImageKind());
    // Frames count from 0, so a last frame of 31 reports 32; a failed load reports 0.
    frame_count_.SetValue(image_ ? image_->last_frame + 1 : 0);
}

void CMyBmpCtrl2::Open() {
    LoadImage();
    CPaintObject::Open();
    // Runs the handler by hand to take up a position that was set while no image was loaded.
    OnControlChanged(&animation_position_);
}

void CMyBmpCtrl2::Close() {
    CPaintObject::Close();
    image_.Release();
}

CSize CMyBmpCtrl2::GetPreferredSize() {
    // The size may be asked for before Open, so the image is loaded here too.
    LoadImage();
    return image_ ? image_->GetPaddedSize() : CSize(20, 20);
}

CPoint CMyBmpCtrl2::GetImageOrigin() { return image_ ? image_->GetPaddingOffset() : CPoint(); }

int CMyBmpCtrl2::ComputeFrameOffset() {
    const CAnimBitmap* b = image_.get();
    if (!b) return 0;
    const double p = position_;
    switch (b->type) {
    // Rounds to the nearest frame: with last frame 30, position 0.5 gives floor(15.5), frame 15. A
    // last frame of -1 counts as 0.
    case 1: return to_int_clamped(std::floor(std::max(b->last_frame, 0) * p + 0.5)) * b->frame_height;
    case 3: {
        const int lit = to_int_clamped((b->segment_count + 1.0) * p);
        // Nine segments at 0.5 light 5; with range_end 6 and range_start 4 the offset is 33.
        return to_int_clamped(double(lit) * b->range_end + b->range_start - 1);
    }
    default: return 0;
    }
}

void CMyBmpCtrl2::UpdateFrame() {
    const int off = ComputeFrameOffset();
    if (off == frame_offset_) return;
    frame_offset_ = off;
    Repaint();
}

void CMyBmpCtrl2::SetPosition(float p) {
    p = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    if (p == position_) return;
    position_ = p;
    // The frame is not moved here; that is left to OnControlChanged for the position control.
    // Before opening, only position_ changes.
    if (IsOpen()) animation_position_.SetValue(p);
}

void CMyBmpCtrl2::paint_placeholder(CDC* dc) {
    const CRect r = GetClientRect();
    const int w = r.Width(), h = r.Height();
    CPen pen(PS_SOLID, 1, placeholder_grey);
    CPen* old = dc->SelectObject(&pen);
    const CPoint frame[] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}, {w - 1, 0}};
    dc->Polyline(frame, 5);
    dc->SelectObject(old);
    bmp_placeholder().AlphaBlit(dc, 0, 0, bmp_placeholder_width, bmp_placeholder_height, 0, 0);
}

void CMyBmpCtrl2::Paint(CDC* dc) {
    const CAnimBitmap* b = image_.get();
    if (!b) {
        paint_placeholder(dc);
        return;
    }
    const CPoint o = GetImageOrigin();
    // Images of other types draw nothing.
    if (b->type == 1) draw_frame(*b, dc, o, frame_offset_, &CSkinBitmap::GammaBlit);
    else if (b->type == 3) draw_bar_graph(*b, dc, o, frame_offset_, &CSkinBitmap::GammaBlit);
}

bool CMyBmpCtrl2::HitTest(CPoint p) {
    if (!GetClientRect().PtInRect(p)) return false;
    // Without an image the whole rectangle counts, so the placeholder can be hit. This test also
    // guards hit_pixel, which uses the image unchecked.
    return !image_ || hit_pixel(p);
}

bool CMyBmpCtrl2::hit_pixel(CPoint p) {
    const CAnimBitmap* b = image_.get();
    const CPoint d = p - GetImageOrigin();
    // The padding round the frame never counts as a hit.
    if (d.x < 0 || d.x >= b->frame_width || d.y < 0 || d.y >= b->frame_height) return false;
    const bool grey = b->kind == 1;
    if (b->type == 1) {
        // Moves the point into the frame on show: with frames 40 tall, frame 3 starts at 120, so y
        // 5 tests row 125.
        const int row = d.y + frame_offset_;
        if (row < 0 || row >= b->height || d.x >= b->width) return false;
        // In a colour image a top byte of 255 is a miss and anything lower a hit; in a grey one, 0
        // is the miss.
        return grey ? b->GetGrey(d.x, row) > 0 : (b->GetPixel(d.x, row) >> 24) < 255;
    }
    if (b->type == 3) {
        if (d.y >= b->height || d.x >= b->width) return false;
        // Tests the image at the point itself, without the frame offset, so the area that can be
        // hit stays the same however many segments are lit.
        return grey ? b->GetGrey(d.x, d.y) != 0 : b->GetPixel(d.x, d.y) != 0;
    }
    return false;
}
