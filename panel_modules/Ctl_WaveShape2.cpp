/*
 * Draws the curve of a formula by evaluating it once for each pixel column at every paint, so no
 * computed curve has to be kept in step with the text. The label is connected to the same variable
 * that Paint reads. A changed text still passes through the inherited LoadPoints, whose
 * notification brings the redraw; the points it fills are not used here.
 */
#include "panel_modules/Ctl_WaveShape2.h"

#include "document/CVisualOb.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "panel/CMyTextLabel2.h"

#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_WaveShape2, Ctl_WaveShape, 1)

void Ctl_WaveShape2::PopulateVisual(CVisualOb* visual) {
    Ctl_SelfDrawing2::PopulateVisual(visual);
    if (!visual) return;
    auto* label = new CMyTextLabel3;
    if (shape_variable* shape = GetShapeVariable()) label->Text().Connect(shape);
    visual->AdoptChild(label, false);
}

void Ctl_WaveShape2::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const widget_size s = SizeOf(widget);
    const int w = s.w, h = s.h;
    CPen grid_pen(PS_SOLID, 1, grid_colour);
    CPen* before = dc->SelectObject(&grid_pen);
    PaintGrid(widget, dc, 0.95);
    CPen curve_pen(PS_SOLID, 1, curve_colour);
    dc->SelectObject(&curve_pen);
    const CString formula = GetShapeText();
    bool drawing = false;
    for (int i = 0; i < w; ++i) {
        // The columns span slightly more than -5 to 5 V: with w 200, column 100 is 0 V and column
        // 195 is 5 V, on the tick that PaintGrid sets at the same scale of 0.95.
        const double x = (i - w / 2) * 10.0 / (w * 0.95);
        const double y = evaluate_wave_shape_formula(evaluator_, formula, x);
        // A value that is no number leaves a gap.
        if (std::isnan(y)) {
            drawing = false;
            continue;
        }
        // 0.475 is half of 0.95 and 0.2 is one fifth, so 5 V reaches the top tick: with h 200 the
        // row is 100 - 95 + 0.5, cut to 5.
        const int row = Pixel(h * 0.5 - y * h * 0.475 * 0.2 + 0.5);
        if (drawing)
            dc->LineTo(i, row);
        else
            dc->MoveTo(i, row);
        drawing = true;
    }
    // Takes the local pens out of the device context before they are destroyed.
    dc->SelectObject(before);
}
