/*
 * Turns three values of 0..1 into one packed colour and paints it through the current frame of a
 * grey image. A change of one of them recomputes the stored colour and the frame offset, then asks
 * for a repaint; painting only reads those two. Other control changes go to the base class, which
 * also supplies the image and the placeholder.
 */
#include "panel/CMyBmpCtrlTinted.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN has to be caught first, since clamp would let it through to the integer conversions below.
double unit(float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; }

// Gamma 1/2.2, rounded to a byte: 0.5 becomes 186.
uint32_t encode(double c) { return uint32_t(std::trunc(std::pow(c, 0.4545454446934474) * 255 + 0.5)); }

} // namespace

bool CMyBmpCtrlTinted::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0: d.SetControl("Animation Position", DT_FLOAT, &animation_position_); d.output = true; return true;
    case 1: d.SetControl("Filename", DT_TEXT, &filename_, "bmp"); return true;
    case 2: d.SetControl("Hue", DT_FLOAT, &hue_); return true;
    case 3: d.SetControl("Saturation", DT_FLOAT, &saturation_); return true;
    case 4: d.SetControl("Brightness", DT_FLOAT, &brightness_); return true;
    case 5: d.SetControl("Mouse Down", DT_BOOL, &mouse_down_); return true;
    default: return false;
    }
}

void CMyBmpCtrlTinted::UpdateTint() {
    const double h = unit(hue_.GetValue()), s = unit(saturation_.GetValue()), v = unit(brightness_.GetValue());
    double r = v, g = v, b = v;
    if (s != 0) {
        // A hue of 1 gives 6 and is held in sector 5 with f = 1, which makes q equal p: the same
        // red as hue 0.
        const int i = std::min(int(std::floor(h * 6)), 5);
        const double f = h * 6 - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    // A COLORREF has red in its lowest byte.
    tint_ = encode(b) << 16 | encode(g) << 8 | encode(r);
}

void CMyBmpCtrlTinted::OnControlChanged(generic_control* c) {
    const bool tint = c == &saturation_ || c == &brightness_ || (c == &hue_ && image_);
    if (!tint) {
        CMyBmpCtrl2::OnControlChanged(c);
        return;
    }
    UpdateTint();
    frame_offset_ = ComputeFrameOffset();
    Repaint();
}

void CMyBmpCtrlTinted::Paint(CDC* dc) {
    const CAnimBitmap* b = image_.get();
    if (!b) {
        paint_placeholder(dc);
        return;
    }
    if (b->type != 1) return;
    const CPoint o = b->GetPaddingOffset();
    b->TintBlit(dc, o.x, o.y, b->frame_width, b->frame_height, 0, frame_offset_, tint_);
}
