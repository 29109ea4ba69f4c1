// The wave shapers' grid and the point editor's face.
#include "panel_modules/Ctl_WaveShape.h"

#include "document/CVisualOb.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "panel/SkinFontSelection.h"

#include <algorithm>
#include <cmath>

int Ctl_WaveShape::Pixel(double v) {
    // Converting a double beyond int's range is undefined, so the clamp must come before the cast.
    // Truncation is towards zero: 12.9 gives 12 and -0.5 gives 0.
    return static_cast<int>(std::trunc(std::clamp(v, -1.0e6, 1.0e6)));
}

// The lines use whatever pen the caller has selected; both Paint methods select the grid pen
// first.
void Ctl_WaveShape::PaintGrid(CVisualOb* widget, CDC* dc, double scale) {
    const widget_size s = SizeOf(widget);
    const int w = s.w, h = s.h;
    const double half_h = h * 0.5, half_w = w * 0.5;
    dc->MoveTo(0, h / 2);
    dc->LineTo(w, h / 2);
    dc->MoveTo(w / 2, 0);
    dc->LineTo(w / 2, h);
    // The rising diagonal is the curve that leaves the signal as it is, output equal to input.
    dc->MoveTo(0, h);
    dc->LineTo(w, 0);
    // Eleven ticks, one for each volt from -5 to 5, since i is twice the voltage. Only -10, 0 and
    // 10 divide by 5, so the ticks at the ends and the centre are the longer ones.
    for (int i = -10; i <= 10; i += 2) {
        const double d = i * half_h * scale * 0.1;
        const int len = i % 5 == 0 ? 4 : 2;
        const int y = Pixel(half_h + d), x = Pixel(half_w + d);
        dc->MoveTo(w / 2 - len, y);
        // LineTo leaves out its end point; the extra pixel makes the tick reach equally far on
        // both sides of the axis.
        dc->LineTo(w / 2 + len + 1, y);
        dc->MoveTo(x, h / 2 - len);
        dc->LineTo(x, h / 2 + len + 1);
    }
    // The labels stay whole inside the face.
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    // Measured after the font is selected, as the extent depends on it.
    const int font_h = dc->GetTextExtent("0").cy;
    auto label = [&](int left, int top, const CString& text) {
        // The limit at 0 is applied last, so a label wider than the face starts at the left edge.
        left = std::max(0, std::min(left, w - dc->GetTextExtent(text).cx));
        top = std::max(0, std::min(top, h - font_h));
        dc->TextOut(left, top, text);
    };
    for (int v : {-5, -3, 1, 3, 5})
        label(w / 2 + 5, Pixel(half_h - font_h / 2 - v * half_h * scale * 0.2),
              CString::Formatted("%2.0f", static_cast<double>(v)));
    for (int v : {-4, -2, 0, 2, 4}) {
        const CString text = CString::Formatted("%2.0f", static_cast<double>(v));
        const int cx = dc->GetTextExtent(text).cx;
        // Moved left by half the text's width to centre it under its tick.
        label(Pixel(half_w + v * half_w * scale * 0.2) - cx / 2, h / 2 + 5, text);
    }
    font.Restore();
}

void Ctl_WaveShape::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const widget_size s = SizeOf(widget);
    CPen grid_pen(PS_SOLID, 1, grid_colour);
    CPen* before = dc->SelectObject(&grid_pen);
    // Scale 1 puts the 5 V ticks on the edges, where the grid values 0 and 100 of the points fall.
    PaintGrid(widget, dc, 1.0);

    CPen curve_pen(PS_SOLID, 1, curve_colour);
    CBrush square(curve_colour);
    dc->SelectObject(&curve_pen);
    auto px = [&](const wave_shape_point& p) { return Pixel(p.x * s.w * 0.01); };
    auto py = [&](const wave_shape_point& p) { return Pixel(p.y * s.h * 0.01); };
    for (int i = wave_shape_point_count - 1; i >= 0; --i) {
        const wave_shape_point& p = points_[static_cast<size_t>(i)];
        if (i == wave_shape_point_count - 1)
            dc->MoveTo(px(p), py(p));
        else
            dc->LineTo(px(p), py(p));
    }
    for (const wave_shape_point& p : points_) {
        const CRect r(px(p) - 3, py(p) - 3, px(p) + 3, py(p) + 3);
        dc->FrameRect(&r, &square);
    }
    // The local pens must be out of the device context before they are destroyed, and the early
    // return below would skip a later restore.
    dc->SelectObject(before);
    if (selected_ < 0) return;
    const wave_shape_point& p = points_[static_cast<size_t>(selected_)];
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    // During a drag this is the unrounded point, shown to one decimal: grid (70, 20) reads
    // "2.0,3.0".
    dc->TextOut(0, 0, CString::Formatted("%3.1f,%3.1f", p.x * 0.1 - 5.0, 5.0 - p.y * 0.1));
    font.Restore();
}
