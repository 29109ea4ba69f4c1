#pragma once
// Scan conversion of lines and polygons into horizontal spans of pixels.
// Pure integer arithmetic, so results are the same on every machine.

#include "framework/geometry.h"

#include <functional>

namespace qv::gui {

// (y, x0, x1): pixels x0 <= x < x1 of row y.
using span_sink = std::function<void(int, int, int)>;

// A 1-pixel line by Bresenham, from a up to but not including b.
void line_spans(CPoint a, CPoint b, const span_sink& out);
// A line of a pen width of 2 or more with round caps: the pixels whose
// centres lie within width / 2 of the segment (odd widths centred on the
// pixel centres, even ones on the pixel corners).
void wide_line_spans(CPoint a, CPoint b, int width, const span_sink& out);
// The pixels whose centres lie inside the polygon; winding or even-odd.
void polygon_spans(const CPoint* points, int count, bool winding, const span_sink& out);

} // namespace qv::gui
