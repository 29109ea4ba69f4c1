/*
 * Does set arithmetic on pixels by splitting rectangles. Adding and subtracting both rest on
 * append_difference, which cuts one rectangle around another, while intersecting collects the
 * pairwise overlaps. The rectangles must never overlap one another, because area sums them
 * directly and same_pixels depends on that sum. Their order and number depend on the history of
 * operations, so equal regions may hold different lists.
 */
#include "framework/gui/region.h"

namespace qv::gui {

namespace {

// Appends the parts of a that lie outside b (at most four).
void append_difference(const CRect& a, const CRect& b, std::vector<CRect>& out) {
    CRect i;
    if (!i.IntersectRect(a, b)) {
        out.push_back(a);
        return;
    }
    // The top and bottom bands take the full width and the side pieces only the overlapped rows,
    // so no pixel appears twice. Cutting (2, 2, 4, 4) from a 10 x 10 square at the origin leaves
    // 20 + 60 + 4 + 12 = 96 pixels.
    if (a.top < i.top) out.emplace_back(a.left, a.top, a.right, i.top);
    if (i.bottom < a.bottom) out.emplace_back(a.left, i.bottom, a.right, a.bottom);
    if (a.left < i.left) out.emplace_back(a.left, i.top, i.left, i.bottom);
    if (i.right < a.right) out.emplace_back(i.right, i.top, a.right, i.bottom);
}

} // namespace

CRect region::bounds() const {
    CRect b;
    for (const CRect& r : rects_) b.UnionRect(b, r);
    return b;
}

bool region::contains(CPoint p) const {
    for (const CRect& r : rects_)
        if (r.PtInRect(p)) return true;
    return false;
}

bool region::intersects(const CRect& r) const {
    CRect i;
    for (const CRect& x : rects_)
        if (i.IntersectRect(x, r)) return true;
    return false;
}

long long region::area() const {
    long long n = 0;
    for (const CRect& r : rects_) n += (long long)r.Width() * r.Height();
    return n;
}

void region::add(const CRect& r) {
    if (r.IsRectEmpty()) return;
    // Only the parts of r not yet covered are added, so rectangles stay disjoint.
    std::vector<CRect> pieces{r};
    for (const CRect& have : rects_) {
        std::vector<CRect> next;
        for (const CRect& p : pieces) append_difference(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void region::add(const region& o) {
    for (const CRect& r : o.rects_) add(r);
}

void region::subtract(const CRect& r) {
    if (r.IsRectEmpty()) return;
    std::vector<CRect> out;
    for (const CRect& have : rects_) append_difference(have, r, out);
    rects_.swap(out);
}

void region::subtract(const region& o) {
    for (const CRect& r : o.rects_) subtract(r);
}

void region::intersect(const CRect& r) {
    std::vector<CRect> out;
    CRect i;
    for (const CRect& have : rects_)
        if (i.IntersectRect(have, r)) out.push_back(i);
    rects_.swap(out);
}

void region::intersect(const region& o) {
    std::vector<CRect> out;
    CRect i;
    for (const CRect& a : rects_)
        for (const CRect& b : o.rects_)
            if (i.IntersectRect(a, b)) out.push_back(i);
    // Overlaps of two disjoint sets are themselves disjoint, so they can be stored without going
    // through add.
    rects_.swap(out);
}

void region::offset(int dx, int dy) {
    for (CRect& r : rects_) r.OffsetRect(dx, dy);
}

bool region::same_pixels(const region& o) const {
    // With equal areas, nothing left after the subtraction means that neither region has a pixel
    // the other lacks.
    if (area() != o.area()) return false;
    region d = *this;
    d.subtract(o);
    return d.empty();
}

} // namespace qv::gui
