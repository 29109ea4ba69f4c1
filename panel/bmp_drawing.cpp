/*
 * Cuts bar graphs and single frames out of a vertical strip through the blitter passed in.
 */
#include "panel/bmp_drawing.h"

#include "panel/CAnimBitmap.h"

#include <algorithm>
#include <cmath>

void draw_bar_graph(const CAnimBitmap& b, CDC* dc, CPoint o, int lit, skin_blit blit) {
    const int fw = b.frame_width, fh = b.frame_height;
    // With fh 100 and lit 30, rows 70 to 99 fill the bottom and rows 100 to 169 the part above.
    lit = std::clamp(lit, 0, fh);
    (b.*blit)(dc, o.x, o.y + fh - lit, fw, lit, 0, fh - lit);
    (b.*blit)(dc, o.x, o.y, fw, fh - lit, 0, fh);
}

void draw_frame(const CAnimBitmap& b, CDC* dc, CPoint o, int offset, skin_blit blit) {
    (b.*blit)(dc, o.x, o.y, b.frame_width, b.frame_height, 0, offset);
}

int to_int_clamped(double v) {
    // NaN alone differs from itself, and casting it to int would be undefined.
    if (!(v == v)) return 0;
    return int(std::clamp(std::trunc(v), -1e9, 1e9));
}
