#include "framework/gui/raster.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qv::gui {

namespace {

long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
long long ceil_div(long long a, long long b) { return -floor_div(-a, b); }

// Squared distance from p to the segment ab, compared with r^2, all doubled.
bool within(long long px, long long py, long long ax, long long ay, long long bx, long long by, long long r) {
    long long dx = bx - ax, dy = by - ay;
    long long qx = px - ax, qy = py - ay;
    long long len2 = dx * dx + dy * dy;
    long long t = qx * dx + qy * dy;
    if (len2 == 0 || t <= 0) return qx * qx + qy * qy <= r * r;
    if (t >= len2) {
        long long ex = px - bx, ey = py - by;
        return ex * ex + ey * ey <= r * r;
    }
    __int128 cross = __int128(qx) * dy - __int128(qy) * dx;
    return cross * cross <= __int128(r) * r * len2;
}

} // namespace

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
    long long ax = 2LL * a.x + o, ay = 2LL * a.y + o, bx = 2LL * b.x + o, by = 2LL * b.y + o;
    int x_lo = std::min(a.x, b.x) - width, x_hi = std::max(a.x, b.x) + width;
    int y_lo = std::min(a.y, b.y) - width, y_hi = std::max(a.y, b.y) + width;
    for (int y = y_lo; y <= y_hi; ++y) {
        long long cy = 2LL * y + 1;
        int first = x_lo;
        while (first <= x_hi && !within(2LL * first + 1, cy, ax, ay, bx, by, width)) ++first;
        if (first > x_hi) continue;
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
            if (y0 == y1 || sy < std::min(y0, y1) || sy > std::max(y0, y1)) continue;
            // The crossing X = num / den (doubled); the first pixel whose
            // centre is at or right of it is ceil((X - 1) / 2).
            long long den = y1 - y0;
            long long num = 2LL * p.x * den + (sy - y0) * (2LL * q.x - 2LL * p.x);
            if (den < 0) {
                den = -den;
                num = -num;
            }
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
