/*
 * Lets the user drag the points of a curve whose lasting form is a text. A press picks a point,
 * each move shifts it and writes all points out as text, and that change returns through
 * OnFeatureChanged to LoadPoints, which rebuilds the array from the text. Because the text is
 * coarser than the pointer's movement, dragged_ carries the exact position through the drag. The
 * release reads the text once more, so that the face and the text agree.
 */
#include "panel_modules/Ctl_WaveShape.h"

#include "document/CPlug2.h"
#include "document/CVisualOb.h"
#include "document/document_file_version.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_WaveShape, Ctl_SelfDrawing2, 1)

namespace {
constexpr float shape_grid_max = 100.0f;
// The hit area runs from 3 pixels before the point to 2 after it, the same six-pixel square that
// Paint frames.
constexpr int shape_hit_half = 3;

// One decimal as the text keeps it, never "-0.0".
double shape_volts_text_value(double volts) {
    // 1.26 becomes 1.3. -0.04 rounds to a negative zero, which equals 0.0 and is replaced by the
    // positive one.
    const double v = std::round(volts * 10.0) / 10.0;
    return v == 0.0 ? 0.0 : v;
}
} // namespace

Ctl_WaveShape::Ctl_WaveShape(Module_Info* type) : Ctl_SelfDrawing2(type) {}

void Ctl_WaveShape::Serialize(CArchive& ar) {
    if (document_file_version() < first_version_with_rect)
        CUG::Serialize(ar);
    else
        Ctl_SelfDrawing2::Serialize(ar);
}

void Ctl_WaveShape::Setup(bool loaded) {
    Ctl_SelfDrawing2::Setup(loaded);
    LoadPoints();
}

void Ctl_WaveShape::OnFeatureChanged(generic_variable* v) {
    shape_variable* shape = GetShapeVariable();
    // The null test keeps a null v from matching when there is no "shape" plug.
    if (shape && v == shape)
        LoadPoints();
    else
        CUG::OnFeatureChanged(v);
}

CVisualOb* Ctl_WaveShape::CreateVisual(int view_kind) {
    CVisualOb* v = CUG::CreateVisual(view_kind);
    if (v) v->SetFlags(0x20, true);
    return v;
}

// --- the shape text --------------------------------------------------------------

Ctl_WaveShape::shape_variable* Ctl_WaveShape::GetShapeVariable() const {
    CPlug2* plug = FindPlugByName("shape");
    return plug ? dynamic_cast<shape_variable*>(plug->GetFeatureVariable()) : nullptr;
}

CString Ctl_WaveShape::GetShapeText() const {
    shape_variable* v = GetShapeVariable();
    return v ? v->GetValue() : CString();
}

void Ctl_WaveShape::SetShapeText(const CString& text) {
    if (shape_variable* v = GetShapeVariable()) v->SetValue(text);
}

void Ctl_WaveShape::LoadPoints() {
    CString text = GetShapeText();
    if (text.IsEmpty() && GetShapeVariable()) {
        // The change notification runs inside this call, so LoadPoints is entered again with the
        // default text and does the whole job. If the text is still empty afterwards, this call
        // goes on and leaves the points at zero.
        SetShapeText(DefaultShape());
        // The default came back as a change and was read then.
        if (!GetShapeText().IsEmpty()) return;
    }
    // Points past a short text are not kept: the engine's curve has none.
    points_ = {};
    parse_wave_shape_points(points_, text);
    Notify(NOTIFY_CONTENTS_CHANGED);
}

CString Ctl_WaveShape::FormatPoints() const {
    CString text;
    // The grid point (50, 0) is written as "(0.0,5.0)": the middle of the width is 0 V and the top
    // edge is +5 V.
    for (const wave_shape_point& p : points_)
        text += CString::Formatted("(%3.1f,%3.1f)", shape_volts_text_value(p.x * 0.1 - 5.0),
                                   shape_volts_text_value(5.0 - p.y * 0.1));
    return text;
}

// --- the mouse ---------------------------------------------------------------------

Ctl_WaveShape::widget_size Ctl_WaveShape::SizeOf(CVisualOb* widget) {
    const CRect r = widget->GetClientRect();
    // At least 1 each way, because OnMouseMove divides by these sizes.
    return {std::max(r.Width(), 1), std::max(r.Height(), 1)};
}

int Ctl_WaveShape::HitTest(CVisualOb* widget, int x, int y) const {
    const widget_size s = SizeOf(widget);
    // From last to first, so where squares overlap the higher index wins, which is also the one
    // Paint draws on top.
    for (int i = wave_shape_point_count - 1; i >= 0; --i) {
        const wave_shape_point& p = points_[static_cast<size_t>(i)];
        // Clamped and truncated as in Pixel, so the test uses the pixel the point is drawn at.
        // Grid x 50 in a widget 150 wide is pixel 75 and is hit from 72 to 77.
        const double px = std::trunc(std::clamp(p.x * s.w * 0.01, -1.0e6, 1.0e6));
        const double py = std::trunc(std::clamp(p.y * s.h * 0.01, -1.0e6, 1.0e6));
        if (x >= px - shape_hit_half && x < px + shape_hit_half && y >= py - shape_hit_half &&
            y < py + shape_hit_half)
            return i;
    }
    return -1;
}

void Ctl_WaveShape::OnLButtonDown(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget) return;
    if (const int hit = HitTest(widget, x, y); hit >= 0) {
        selected_ = hit;
        dragged_ = points_[static_cast<size_t>(hit)];
        last_x_ = x;
        last_y_ = y;
        // With the capture, moves and the release still arrive when the pointer leaves the widget
        // during a drag.
        widget->SetCapture();
    }
    // Done for a press anywhere on the face, whether or not it hit a point.
    widget->SetSelected(true);
}

// Adds to dragged_, not to the stored point, so that steps smaller than the text can hold add up
// over several moves.
void Ctl_WaveShape::MovePoint(float dx, float dy) {
    const auto i = static_cast<size_t>(selected_);
    wave_shape_point& p = dragged_;
    p.x += dx;
    p.y += dy;
    // The end points move only up and down; their x is pinned to 0 and 100, so the curve keeps
    // spanning the full width.
    if (i == 0) {
        p.x = 0.0f;
    } else if (i + 1 == points_.size()) {
        p.x = shape_grid_max;
    } else {
        // Points from outside may be stored out of order.
        const float a = points_[i - 1].x + 1.0f, b = points_[i + 1].x - 1.0f;
        // std::clamp needs its lower bound first. Neighbours at 40 and 60 allow 41 to 59; stored
        // the other way round they give 61 and 39, which are swapped into 39 to 61.
        p.x = std::clamp(p.x, std::min(a, b), std::max(a, b));
    }
    p.y = std::clamp(p.y, 0.0f, shape_grid_max);
    points_[i] = p;
}

void Ctl_WaveShape::OnMouseMove(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget || selected_ < 0) return;
    const widget_size s = SizeOf(widget);
    // One grid unit is size x 0.01 pixels, so dividing by size x 0.02 moves the point half as far
    // as the pointer: in a widget 200 wide, 10 pixels give 2.5 units, drawn as 5 pixels.
    MovePoint(static_cast<float>(x - last_x_) / (static_cast<float>(s.w) * 0.02f),
              static_cast<float>(y - last_y_) / (static_cast<float>(s.h) * 0.02f));
    last_x_ = x;
    last_y_ = y;
    // This can reload every point from the rounded text before it returns, so the selected one
    // must be put back after it.
    SetShapeText(FormatPoints());
    // The text keeps a tenth of a volt; the point keeps following the
    // pointer in between, or slow moves would never take it off its place.
    points_[static_cast<size_t>(selected_)] = dragged_;
}

void Ctl_WaveShape::OnLButtonUp(CVisualOb* widget, unsigned, int, int) {
    if (selected_ < 0) return;
    if (widget) widget->ReleaseCapture();
    selected_ = -1;
    // What the text keeps, which is what plays; the coordinates go.
    LoadPoints();
}
