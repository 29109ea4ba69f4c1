#pragma once
// The document half of "WaveShaper2": the curve of a formula of x (volts),
// the text of the "shape" plug, drawn from an evaluator of its own and
// edited in a label under the graph. Drags change nothing: the formula is
// not a point list.
//
// UI thread only.

#include "modules/signal/Evaluator.h"
#include "panel_modules/Ctl_WaveShape.h"

class Ctl_WaveShape2 : public Ctl_WaveShape {
    QV_DECLARE_SERIAL(Ctl_WaveShape2)

public:
    explicit Ctl_WaveShape2(Module_Info* type = nullptr) : Ctl_WaveShape(type) {}

    CString DefaultShape() const override { return wave_shape_default_formula; }
    // The graph, then the formula's label.
    void PopulateVisual(CVisualOb* visual) override;

    void OnLButtonDown(CVisualOb*, unsigned, int, int) override {}
    void OnLButtonUp(CVisualOb*, unsigned, int, int) override {}
    void OnMouseMove(CVisualOb*, unsigned, int, int) override {}
    void Paint(CVisualOb* widget, CDC* dc) override;

private:
    Evaluator evaluator_;
};
