#pragma once
// A windowless polyline drawn with one pen. Its rect is the points' bounding
// box with room for the pen (3 pixels left and right, 7 above and below);
// the points are kept relative to that rect. It hits within a tolerance of
// half the pen around each segment. It lies behind every default-layer
// object. UI thread only.

#include "framework/gui/gui_types.h"
#include "panel/CPaintObject.h"

#include <vector>

class MultiLine : public CPaintObject {
public:
    explicit MultiLine(CDocOb* shown = nullptr);
    ~MultiLine() override;

    // Empties the list and stores the one point (own coordinates).
    void SetStartPoint(int x, int y);
    void AddPoint(int x, int y);
    // The rect becomes the points' grown bounding box and the points become
    // relative to it. Nothing without points.
    void FitToPoints();

    void Open() override;
    bool HitTest(CPoint p) override;
    int GetLayer() override { return 0; }
    // The size its points were fitted to, so that a group sizing its
    // children to what they prefer keeps the whole line.
    CSize GetPreferredSize() override { return GetRect().Size(); }
    void Paint(CDC* dc) override;

    const std::vector<CPoint>& GetPoints() const { return points_; }
    COLORREF GetColour() const { return colour_; }
    void SetColour(COLORREF colour) { colour_ = colour; }
    int GetWidth() const { return width_; }
    void SetWidth(int width) { width_ = width; }

protected:
    void ClearPoints() { points_.clear(); }

private:
    std::vector<CPoint> points_;
    COLORREF colour_ = 0;
    int width_ = 1;
};
