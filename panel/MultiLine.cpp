/*
 * Draws a line through a list of points and tells whether a point lies on it. Points are gathered
 * first; Open then fits the rectangle around them and makes them relative to it, which Paint and
 * HitTest rely on.
 */
#include "panel/MultiLine.h"

#include "document/widget_factory.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "framework/gui/gdi_objects.h"

#include <algorithm>
#include <cmath>

namespace {

bool segment_accepts(CPoint a, CPoint b, CPoint p, int t) {
    if (p.x < std::min(a.x, b.x) - t || p.x > std::max(a.x, b.x) + t) return false;
    if (p.y < std::min(a.y, b.y) - t || p.y > std::max(a.y, b.y) + t) return false;
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    const double vx = double(p.x) - a.x, vy = double(p.y) - a.y;
    const double uu = ux * ux + uy * uy;
    if (uu == 0) return false; // no direction to measure from
    // The foot of the perpendicular may lie beyond either end; the box tests above limit how far.
    // From (0, 0) to (10, 0) with t at 1, (11, 1) is still accepted.
    const double c = (vx * ux + vy * uy) / uu;
    return std::hypot(vx - c * ux, vy - c * uy) <= t;
}

} // namespace

MultiLine::MultiLine(CDocOb* shown) : CPaintObject(shown) { SetFlags(VF_OWNED_BY_PARENT, true); }

MultiLine::~MultiLine() { Close(); }

void MultiLine::SetStartPoint(int x, int y) {
    points_.clear();
    points_.emplace_back(x, y);
}

void MultiLine::AddPoint(int x, int y) { points_.emplace_back(x, y); }

void MultiLine::FitToPoints() {
    if (points_.empty()) return;
    CRect box(points_[0].x, points_[0].y, points_[0].x, points_[0].y);
    for (const CPoint& p : points_) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    // Points (10, 10) and (30, 10) give the box 7, 3, 33, 17 and become (3, 7) and (23, 7).
    // Fitting again gives a box that starts at (0, 0), so reopening does not shift the line.
    box.InflateRect(3, 7);
    for (CPoint& p : points_) p = CPoint(p.x - box.left, p.y - box.top);
    box.OffsetRect(GetRect().TopLeft());
    SetRect(box);
}

void MultiLine::Open() {
    FitToPoints();
    CPaintObject::Open();
}

bool MultiLine::HitTest(CPoint p) {
    if (!GetClientRect().PtInRect(p)) return false;
    // Half the width plus one, at least 1: width 3 gives 2.
    const int t = std::max(1, (width_ + 2) / 2);
    for (size_t i = 0; i + 1 < points_.size(); ++i)
        if (segment_accepts(points_[i], points_[i + 1], p, t)) return true;
    return false;
}

void MultiLine::Paint(CDC* dc) {
    if (points_.size() < 2) return;
    CPen pen(PS_SOLID, IsSelected() ? width_ * 2 : width_, colour_);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(points_.back());
    for (size_t i = points_.size() - 1; i-- > 0;) dc->LineTo(points_[i]);
    // The pen must leave the DC before it is destroyed at the end of this method.
    if (old) dc->SelectObject(old);
}
