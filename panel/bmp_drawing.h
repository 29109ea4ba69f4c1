#pragma once
// Copies of skin images that both generations of bitmap widgets share; the
// blend (alpha or gamma) is the caller's. Every copy is cut to the image
// by the blitter, so wrong geometry draws less, never reads outside.

#include "framework/geometry.h"

class CAnimBitmap;
class CDC;
class CSkinBitmap;

using skin_blit = void (CSkinBitmap::*)(CDC*, int, int, int, int, int, int) const;

// Frame 0 lit from the bottom by `lit` rows (kept to the frame), the rest
// from frame 1.
void draw_bar_graph(const CAnimBitmap& b, CDC* dc, CPoint origin, int lit, skin_blit blit);
// One frame from (0, offset).
void draw_frame(const CAnimBitmap& b, CDC* dc, CPoint origin, int offset, skin_blit blit);

// A value in int range: positions and metadata may be anything.
int to_int_clamped(double v);
