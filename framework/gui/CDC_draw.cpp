// Filling, lines, polygons, pixels and copies of the device context.
#include "framework/gui/CDC.h"

#include "framework/gui/icon_image.h"
#include "framework/gui/raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Checks nothing: the point must lie inside clip(), which holds no point off the surface, and
// surf_ must be set. The pointer may be advanced along this row only.
uint32_t* CDC::device_pixel(int x, int y) const {
    return surf_->row(y + device_offset_.y) + (x + device_offset_.x);
}

// Covers x0 up to but not including x1, in device units, cut to each clip rectangle in turn. With
// x0 = 2, x1 = 12 and a clip rectangle from 5 to 8, pixels 5, 6 and 7 are written.
void CDC::fill_span(int y, int x0, int x1, uint32_t pixel, const CRect* limit) const {
    if (!surf_ || x0 >= x1) return;
    for (const CRect& c : clip().rects()) {
        if (y < c.top || y >= c.bottom) continue;
        int a = std::max(x0, c.left), b = std::min(x1, c.right);
        if (limit) {
            // The row is the same for every clip rectangle, so one outside the limit ends the
            // whole call.
            if (y < limit->top || y >= limit->bottom) return;
            a = std::max(a, limit->left);
            b = std::min(b, limit->right);
        }
        if (a < b) std::fill(device_pixel(a, y), device_pixel(a, y) + (b - a), pixel);
    }
}

void CDC::fill_device_rect(const CRect& r, uint32_t pixel, const CRect* limit) const {
    if (!surf_) return;
    CRect area = r;
    if (limit && !area.IntersectRect(area, *limit)) return;
    CRect part;
    for (const CRect& c : clip().rects()) {
        if (!part.IntersectRect(c, area)) continue;
        for (int y = part.top; y < part.bottom; ++y)
            std::fill(device_pixel(part.left, y), device_pixel(part.left, y) + part.Width(), pixel);
    }
}

void CDC::FillRect(const CRect* rect, const CBrush* brush) {
    if (!rect || !brush || !brush->created() || brush->hollow()) return;
    CRect d = *rect;
    d.OffsetRect(origin_);
    fill_device_rect(d, qv::gui::pixel_from_colour(brush->colour()));
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    SetBkColor(colour);
    CRect d = rect;
    d.OffsetRect(origin_);
    fill_device_rect(d, qv::gui::pixel_from_colour(colour));
}

// Four one-pixel bars inside the rectangle. The side bars leave out the top and bottom rows,
// already filled: for (0, 0, 10, 10) the rows are 0 and 9, and the sides run from 1 to 8.
void CDC::FrameRect(const CRect* rect, const CBrush* brush) {
    if (!rect || !brush || !brush->created() || brush->hollow() || rect->IsRectEmpty()) return;
    const CRect& r = *rect;
    FillRect(CRect(r.left, r.top, r.right, r.top + 1), brush);
    FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), brush);
    FillRect(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1), brush);
    FillRect(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1), brush);
}

// Answers the colour without its top byte, or 0xFFFFFFFF when the point is clipped away and
// nothing was written.
COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    CPoint d = CPoint(x, y) + origin_;
    if (!surf_ || !clip().contains(d)) return 0xFFFFFFFF;
    *device_pixel(d.x, d.y) = qv::gui::pixel_from_colour(colour);
    return colour & 0xFFFFFF;
}

// Only the surface's bounds are checked, not the clip, so pixels that could not be drawn on can
// still be read.
COLORREF CDC::GetPixel(int x, int y) const {
    CPoint d = CPoint(x, y) + origin_;
    if (!surf_) return 0xFFFFFFFF;
    CPoint s = d + device_offset_;
    if (!surf_->bounds().PtInRect(s)) return 0xFFFFFFFF;
    return qv::gui::colour_from_pixel(surf_->row(s.y)[s.x]);
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = pos_;
    pos_ = {x, y};
    return old;
}

// The spans go through fill_span, so lines need no clipping of their own. The origin is added
// here; callers must pass logical points.
void CDC::stroke_segment(CPoint a, CPoint b) const {
    if (pen_style_ == PS_NULL || !surf_) return;
    uint32_t px = qv::gui::pixel_from_colour(pen_colour_);
    auto sink = [&](int y, int x0, int x1) { fill_span(y, x0, x1, px); };
    a = a + origin_;
    b = b + origin_;
    if (pen_width_ <= 1) qv::gui::line_spans(a, b, sink);
    else qv::gui::wide_line_spans(a, b, pen_width_, sink);
}

// The position moves even when nothing is drawn, as with a null pen or no surface.
bool CDC::LineTo(int x, int y) {
    stroke_segment(pos_, {x, y});
    pos_ = {x, y};
    return true;
}

// Neither starts from the current position nor moves it.
bool CDC::Polyline(const CPoint* points, int count) {
    if (!points || count < 2) return false;
    for (int i = 1; i < count; ++i) stroke_segment(points[i - 1], points[i]);
    return true;
}

bool CDC::Polygon(const CPoint* points, int count) {
    if (!points || count < 2) return false;
    if (!brush_hollow_ && surf_) {
        std::vector<CPoint> d(points, points + count);
        for (CPoint& p : d) p = p + origin_;
        uint32_t px = qv::gui::pixel_from_colour(brush_colour_);
        qv::gui::polygon_spans(d.data(), count, fill_mode_ == WINDING,
                               [&](int y, int x0, int x1) { fill_span(y, x0, x1, px); });
    }
    // The modulo closes the figure: three points give the segments 0-1, 1-2 and 2-0. Drawn after
    // the fill, the outline lies on top of it.
    for (int i = 0; i < count; ++i) stroke_segment(points[i], points[(i + 1) % count]);
    return true;
}

// For (0, 0, 10, 10) the pen's path runs along 0 and 9 and the brush fills 1 to 8; without a pen
// the brush fills 0 to 8. NormalizeRect lets the corners be given in either order.
bool CDC::Rectangle(int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    bool pen = pen_style_ != PS_NULL;
    if (!brush_hollow_) {
        CRect inside = pen ? CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)
                           : CRect(r.left, r.top, r.right - 1, r.bottom - 1);
        inside.OffsetRect(origin_);
        if (!inside.IsRectEmpty()) fill_device_rect(inside, qv::gui::pixel_from_colour(brush_colour_));
    }
    if (pen && !r.IsRectEmpty()) {
        CPoint path[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                          {r.left, r.top}};
        // In a 1 by 1 rectangle all four segments would begin and end at the same point, and a
        // thin line leaves its end point out, so the area is filled instead.
        if (r.Width() == 1 || r.Height() == 1) {
            // A line's worth of rectangle: its one row or column.
            CRect d = r;
            d.OffsetRect(origin_);
            fill_device_rect(d, qv::gui::pixel_from_colour(pen_colour_));
        } else {
            // Each segment begins at the point the one before it left out, so the corners have no
            // gaps.
            for (int i = 0; i < 4; ++i) stroke_segment(path[i], path[i + 1]);
        }
    }
    return true;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int src_x, int src_y, DWORD rop) {
    if (rop != SRCCOPY || !source || !source->surf_ || !surf_ || width <= 0 || height <= 0) return false;
    // Destination in device coordinates, source in the source's surface pixels.
    CRect dest(x + origin_.x, y + origin_.y, x + origin_.x + width, y + origin_.y + height);
    CPoint src = CPoint(src_x, src_y) + source->origin_ + source->device_offset_;
    // For example, a destination left of 100 and a source x of 20 give sx = -80, so device column
    // 105 reads source column 25.
    int sx = src.x - dest.left, sy = src.y - dest.top; // source pixel = device + (sx, sy)
    CRect from = source->surf_->bounds();
    // Moves the source's bounds into the destination's device units, so that the intersection
    // drops pixels the source does not have. Those destination pixels stay as they were, and a
    // copy with no overlap at all still answers true.
    from.OffsetRect(-sx, -sy);
    if (!dest.IntersectRect(dest, from)) return true;
    const qv::gui::surface& s = *source->surf_;
    bool same = source->surf_ == surf_;
    std::vector<uint32_t> row;
    CRect part;
    for (const CRect& c : clip().rects()) {
        if (!part.IntersectRect(c, dest)) continue;
        for (int dy = part.top; dy < part.bottom; ++dy) {
            const uint32_t* in = s.row(dy + sy) + (part.left + sx);
            if (same) {
                row.assign(in, in + part.Width());
                in = row.data();
            }
            std::memmove(device_pixel(part.left, dy), in, size_t(part.Width()) * 4);
        }
    }
    return true;
}

// Blends each icon pixel over the surface by the alpha in its top byte. Clipping is tested pixel
// by pixel, so an icon partly outside draws the rest.
bool CDC::DrawIcon(int x, int y, HICON icon) {
    if (!icon || !surf_) return false;
    CPoint at = CPoint(x, y) + origin_;
    for (int iy = 0; iy < icon->height; ++iy)
        for (int ix = 0; ix < icon->width; ++ix) {
            uint32_t s = icon->pixels[size_t(iy) * icon->width + ix];
            uint32_t a = s >> 24;
            CPoint d(at.x + ix, at.y + iy);
            if (a == 0 || !clip().contains(d)) continue;
            uint32_t* p = device_pixel(d.x, d.y);
            uint32_t out = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                // Adding 127 before dividing by 255 rounds to the nearest value. Icon 200 over
                // surface 100 with alpha 128 gives (25600 + 12700 + 127) / 255 = 150; alpha 255
                // gives the icon's value exactly. The result's top byte stays zero.
                uint32_t sc = (s >> sh) & 0xFF, dc = (*p >> sh) & 0xFF;
                out |= ((sc * a + dc * (255 - a) + 127) / 255) << sh;
            }
            *p = out;
        }
    return true;
}
