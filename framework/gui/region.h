#pragma once
// A set of pixels kept as disjoint rectangles: clip regions, update regions
// and damage. Small by nature (a handful of rectangles), so the operations
// are simple rectangle splits rather than banded scan lines.

#include "framework/geometry.h"

#include <vector>

namespace qv::gui {

class region {
public:
    region() = default;
    explicit region(const CRect& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<CRect>& rects() const { return rects_; }
    CRect bounds() const;
    bool contains(CPoint p) const;
    bool intersects(const CRect& r) const;
    // Pixel count; tests compare regions by it and by subtraction.
    long long area() const;

    void clear() { rects_.clear(); }
    void add(const CRect& r);                 // union with a rectangle
    void add(const region& o);                // union
    void subtract(const CRect& r);
    void subtract(const region& o);
    void intersect(const CRect& r);
    void intersect(const region& o);
    void offset(int dx, int dy);

    bool same_pixels(const region& o) const;

private:
    std::vector<CRect> rects_;
};

} // namespace qv::gui
