/*
 * Turns lines and polygons into pixel runs handed to a callback, row by row for wide lines and
 * polygons and pixel by pixel for thin lines. Coordinates are doubled wherever pixel centres
 * matter, so that a centre, at half a pixel, becomes the odd integer 2x + 1 and no rounding is
 * needed. Wide lines test centres by their distance to the segment, while polygons sort the edge
 * crossings of each row and fill between them.
 */
#include "framework/gui/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qv::gui {

namespace {

// Division in C++ truncates towards zero, so a negative inexact quotient needs one less: -7 / 2
// gives -3 and becomes -4.
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
long long ceil_div(long long a, long long b) { return -floor_div(-a, b); }

// (q x d)^2 <= r^2 len2, exactly: the products need more than 64 bits.
#if defined(__SIZEOF_INT128__)
bool cross_within(long long qx, long long qy, long long dx, long long dy, long long r, long long len2) {
    __int128 cross = __int128(qx) * dy - __int128(qy) * dx;
    return cross * cross <= __int128(r) * r * len2;
}
#else
// 32-bit targets have no 128-bit integers: two's-complement word pairs.
struct wide_word {
    uint64_t hi, lo;
};

wide_word wide_product(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    // Schoolbook multiplication on 32-bit halves. The sum of the middle column can exceed 32 bits,
    // and its overflow is the carry into the high word.
    const uint64_t low = a0 * b0, mid1 = a1 * b0, mid2 = a0 * b1;
    const uint64_t carry = ((low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu)) >> 32;
    return {a1 * b1 + (mid1 >> 32) + (mid2 >> 32) + carry, a * b};
}

// The added 1 reaches the high word only when the low word is zero, since only then does ~lo + 1
// wrap.
wide_word wide_negated(wide_word w) { return {~w.hi + (w.lo == 0), ~w.lo + 1}; }

wide_word wide_signed_product(long long a, long long b) {
    // Magnitudes are negated as unsigned values because negating the lowest signed value would
    // overflow.
    const wide_word p = wide_product(a < 0 ? 0 - uint64_t(a) : uint64_t(a), b < 0 ? 0 - uint64_t(b) : uint64_t(b));
    return (a < 0) != (b < 0) ? wide_negated(p) : p;
}

bool cross_within(long long qx, long long qy, long long dx, long long dy, long long r, long long len2) {
    const wide_word a = wide_signed_product(qx, dy), b = wide_negated(wide_signed_product(qy, dx));
    // An unsigned sum smaller than one of its operands has wrapped, which gives the carry into the
    // high word.
    wide_word cross{a.hi + b.hi + (a.lo + b.lo < a.lo), a.lo + b.lo};
    if (cross.hi >> 63) cross = wide_negated(cross);
    if (cross.hi != 0) return false; // its square passes any bound of 128 bits
    const wide_word square = wide_product(cross.lo, cross.lo);
    const wide_word bound = wide_product(uint64_t(r * r), uint64_t(len2));
    return square.hi < bound.hi || (square.hi == bound.hi && square.lo <= bound.lo);
}
#endif

// Squared distance from p to the segment ab, compared with r^2, all doubled.
bool within(long long px, long long py, long long ax, long long ay, long long bx, long long by, long long r) {
    long long dx = bx - ax, dy = by - ay;
    long long qx = px - ax, qy = py - ay;
    long long len2 = dx * dx + dy * dy;
    long long t = qx * dx + qy * dy;
    // t is the projection of p on the segment, scaled by its squared length. At or before a, or
    // when both ends coincide, the nearest point is a itself, which makes the round cap.
    if (len2 == 0 || t <= 0) return qx * qx + qy * qy <= r * r;
    if (t >= len2) {
        long long ex = px - bx, ey = py - by;
        return ex * ex + ey * ey <= r * r;
    }
    return cross_within(qx, qy, dx, dy, r, len2);
}

} // namespace

// err decides after each pixel whether to step in x, in y or in both. From (0, 0) to (3, 1) it
// starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1). Equal ends give no pixels.
void line_spans(CPoint a, CPoint b, const span_sink& out) {
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
        out(y, x, x + 1);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void wide_line_spans(CPoint a, CPoint b, int width, const span_sink& out) {
    long long o = width % 2;
    // In doubled units the radius width / 2 is simply width. A vertical line at x = 5 covers
    // columns 4 to 6 with width 3, and columns 4 and 5 with width 2.
    long long ax = 2LL * a.x + o, ay = 2LL * a.y + o, bx = 2LL * b.x + o, by = 2LL * b.y + o;
    int x_lo = std::min(a.x, b.x) - width, x_hi = std::max(a.x, b.x) + width;
    int y_lo = std::min(a.y, b.y) - width, y_hi = std::max(a.y, b.y) + width;
    for (int y = y_lo; y <= y_hi; ++y) {
        long long cy = 2LL * y + 1;
        int first = x_lo;
        while (first <= x_hi && !within(2LL * first + 1, cy, ax, ay, bx, by, width)) ++first;
        if (first > x_hi) continue;
        // A segment with round caps is convex, so each row holds at most one run and the scan can
        // stop at the first pixel outside.
        int last = first;
        while (last + 1 <= x_hi && within(2LL * (last + 1) + 1, cy, ax, ay, bx, by, width)) ++last;
        out(y, first, last + 1);
    }
}

void polygon_spans(const CPoint* pts, int count, bool winding, const span_sink& out) {
    if (!pts || count < 3) return;
    int y_lo = pts[0].y, y_hi = pts[0].y;
    for (int i = 1; i < count; ++i) {
        y_lo = std::min(y_lo, pts[i].y);
        y_hi = std::max(y_hi, pts[i].y);
    }
    struct crossing {
        long long x;
        int dir;
    };
    std::vector<crossing> xs;
    for (int y = y_lo; y < y_hi; ++y) {
        long long sy = 2LL * y + 1; // the row's pixel centres, doubled
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const CPoint& p = pts[i];
            const CPoint& q = pts[(i + 1) % count];
            long long y0 = 2LL * p.y, y1 = 2LL * q.y;
            // sy is odd and the doubled vertex heights are even, so a row never passes exactly
            // through a vertex and each edge is counted once without tie rules.
            if (y0 == y1 || sy < std::min(y0, y1) || sy > std::max(y0, y1)) continue;
            // The crossing X = num / den (doubled); the first pixel whose
            // centre is at or right of it is ceil((X - 1) / 2).
            long long den = y1 - y0;
            long long num = 2LL * p.x * den + (sy - y0) * (2LL * q.x - 2LL * p.x);
            if (den < 0) {
                den = -den;
                num = -num;
            }
            // For the edge (0, 0) to (4, 2), row 0 has den 4 and num 8, so the crossing is at x =
            // 1 and ceil(4 / 8) makes pixel 1 the first one right of it.
            xs.push_back({ceil_div(num - den, 2 * den), q.y > p.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const crossing& l, const crossing& r) { return l.x < r.x; });
        int wind = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            wind += winding ? xs[k].dir : 1;
            bool inside = winding ? wind != 0 : (wind % 2) != 0;
            if (inside && xs[k].x < xs[k + 1].x) out(y, int(xs[k].x), int(xs[k + 1].x));
        }
    }
}

} // namespace qv::gui
