#pragma once
// The document half of "WaveShaper": eleven curve points on a 0..100 grid
// (wave_shape_text.h) the user drags, kept only as the text of the "shape"
// plug, whose per-program value the engine half reads. The points are
// rebuilt from that text at set-up and after every change of it.
//
// Grid x = (volts + 5) x 10 left to right, y = (5 - volts) x 10 top to
// bottom; pixel = point x size x 0.01.
//
// UI thread only.

#include "document/metadata.h"
#include "document/variable.h"
#include "framework/gui/gui_types.h"
#include "modules/signal/wave_shape_text.h"
#include "panel_modules/Ctl_SelfDrawing2.h"

#include <array>

class Ctl_WaveShape : public Ctl_SelfDrawing2 {
    QV_DECLARE_SERIAL(Ctl_WaveShape)

public:
    // The first document version whose record holds the panel rectangle.
    static constexpr int first_version_with_rect = 95271;
    using shape_variable = variable_base<CString, MetaData_filename>;
    using points_array = std::array<wave_shape_point, wave_shape_point_count>;

    explicit Ctl_WaveShape(Module_Info* type = nullptr);

    // Older records are the module's alone.
    void Serialize(CArchive& ar) override;
    void Setup(bool loaded) override;
    void OnFeatureChanged(generic_variable* v) override;
    // The frame asks its widget whether it shows in the view.
    CVisualOb* CreateVisual(int view_kind) override;

    // The variable behind the "shape" plug; none without that plug.
    shape_variable* GetShapeVariable() const;
    CString GetShapeText() const;
    // Notifies the plug's listeners, which store and send it.
    void SetShapeText(const CString& text);
    virtual CString DefaultShape() const { return wave_shape_default_points; }
    // An empty text takes the default, which comes back here as a change;
    // otherwise the points from the text, from (0, 0) ones, and a redraw.
    void LoadPoints();

    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnMouseMove(CVisualOb* widget, unsigned flags, int x, int y) override;
    void Paint(CVisualOb* widget, CDC* dc) override;
    bool ShowsInView(int) override { return true; }

    const points_array& GetPoints() const { return points_; }
    int GetSelected() const { return selected_; }
    // The eleven points as "(%3.1f,%3.1f)" pairs in volts.
    CString FormatPoints() const;

protected:
    struct widget_size {
        int w, h;
    };
    static widget_size SizeOf(CVisualOb* widget);
    // Pixels from values held far outside any widget first.
    static int Pixel(double v);
    static constexpr COLORREF grid_colour = RGB(0, 100, 0), curve_colour = RGB(0, 255, 0);
    // Axes, ticks and labels; the ticks of +-5 V sit at scale x the half
    // height from the centre.
    static void PaintGrid(CVisualOb* widget, CDC* dc, double scale);

private:
    int HitTest(CVisualOb* widget, int x, int y) const;
    // Held between the neighbours, in whichever order they are stored.
    void MovePoint(float dx, float dy);

    points_array points_{};
    int selected_ = -1;
    wave_shape_point dragged_; // the selected point off the text's tenths
    int last_x_ = 0, last_y_ = 0;
};
