/*
 * Maps a scroll bar's range, page and position to rectangles, and a dragged thumb's place back to
 * a position. Layout puts an arrow box at each end, the track between them and the thumb inside
 * the track. Drawing computes this layout itself, whereas hit testing and the thumb conversion
 * take parts the caller has already laid out.
 */
#include "framework/gui/scroll_bar.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"

#include <algorithm>

namespace qv::gui {

namespace {
constexpr int min_thumb = 8;

int along(const CRect& r, bool vertical) { return vertical ? r.Height() : r.Width(); }
int start_of(const CRect& r, bool vertical) { return vertical ? r.top : r.left; }
} // namespace

int scroll_bar_state::limit() const {
    // With a page the last position shows the final page in full: max 99 and page 10 give 90.
    // Without one, max itself can be reached.
    int l = page > 0 ? max - page + 1 : max;
    return l < min ? min : l;
}

scroll_bar_parts scroll_bar_layout(const CRect& bar, bool vertical, const scroll_bar_state& s) {
    scroll_bar_parts p;
    int length = along(bar, vertical);
    int across = vertical ? bar.Width() : bar.Height();
    // On a bar too short for two square arrows they share its length, which leaves at most one
    // pixel of track.
    int arrow = std::min(across, length / 2);
    if (vertical) {
        p.arrow_up = CRect(bar.left, bar.top, bar.right, bar.top + arrow);
        p.arrow_down = CRect(bar.left, bar.bottom - arrow, bar.right, bar.bottom);
        p.track = CRect(bar.left, p.arrow_up.bottom, bar.right, p.arrow_down.top);
    } else {
        p.arrow_up = CRect(bar.left, bar.top, bar.left + arrow, bar.bottom);
        p.arrow_down = CRect(bar.right - arrow, bar.top, bar.right, bar.bottom);
        p.track = CRect(p.arrow_up.right, bar.top, p.arrow_down.left, bar.bottom);
    }
    int track = along(p.track, vertical);
    // The thumb stays empty here, and hit testing then reports none for the whole track.
    if (!s.can_scroll() || track < min_thumb) return p;
    long long range = (long long)s.max - s.min + 1;
    // The thumb is to the track as the page is to the range: page 10 of 0 to 99 on a track of 200
    // gives 20. Without a page the thumb is as long as the bar is thick.
    int thumb = s.page > 0 ? int(track * (long long)s.page / range) : across;
    thumb = std::clamp(thumb, min_thumb, track);
    int span = s.limit() - s.min;
    int at = s.tracking ? s.track_pos : s.pos;
    // Adding half the span rounds to the nearest pixel. With that thumb, position 45 of 90 lands
    // at offset 90 of the 180 free pixels.
    int offset = span > 0 ? int(((long long)(track - thumb) * (at - s.min) + span / 2) / span) : 0;
    // The position is not checked against the range before this, so the clamp keeps the thumb
    // within the track.
    int t0 = start_of(p.track, vertical) + std::clamp(offset, 0, track - thumb);
    p.thumb = vertical ? CRect(bar.left, t0, bar.right, t0 + thumb) : CRect(t0, bar.top, t0 + thumb, bar.bottom);
    return p;
}

scroll_part scroll_bar_hit(const scroll_bar_parts& p, bool vertical, CPoint pt) {
    if (p.arrow_up.PtInRect(pt)) return scroll_part::arrow_up;
    if (p.arrow_down.PtInRect(pt)) return scroll_part::arrow_down;
    if (p.thumb.IsRectEmpty() || !p.track.PtInRect(pt)) return scroll_part::none;
    if (p.thumb.PtInRect(pt)) return scroll_part::thumb;
    bool before = vertical ? pt.y < p.thumb.top : pt.x < p.thumb.left;
    return before ? scroll_part::page_up : scroll_part::page_down;
}

int scroll_thumb_position(const scroll_bar_parts& p, bool vertical, const scroll_bar_state& s, int thumb_start) {
    int free = along(p.track, vertical) - along(p.thumb, vertical);
    int span = s.limit() - s.min;
    if (free <= 0 || span <= 0) return s.min;
    int offset = std::clamp(thumb_start - start_of(p.track, vertical), 0, free);
    // The inverse of the layout's offset, rounded the same way: offset 90 of 180 free pixels over
    // a span of 90 gives position 45.
    return s.clamp(s.min + int(((long long)offset * span + free / 2) / free));
}

void draw_scroll_bar(CDC& dc, const CRect& bar, bool vertical, const scroll_bar_state& s) {
    scroll_bar_parts p = scroll_bar_layout(bar, vertical, s);
    bool enabled = s.can_scroll();
    auto arrow_box = [&](const CRect& box, scroll_part part, arrow_direction d) {
        if (box.IsRectEmpty()) return;
        bool down = s.pressed == part;
        draw_button_face(dc, box, down);
        CRect glyph = box;
        if (down) glyph.OffsetRect(1, 1);
        draw_arrow(dc, glyph, d, enabled);
    };
    arrow_box(p.arrow_up, scroll_part::arrow_up, vertical ? arrow_direction::up : arrow_direction::left);
    arrow_box(p.arrow_down, scroll_part::arrow_down, vertical ? arrow_direction::down : arrow_direction::right);
    if (p.track.IsRectEmpty()) return;
    dc.FillSolidRect(p.track, GetSysColor(COLOR_SCROLLBAR));
    if (p.thumb.IsRectEmpty()) return;
    if (s.pressed == scroll_part::page_up || s.pressed == scroll_part::page_down) {
        CRect held = p.track;
        bool up = s.pressed == scroll_part::page_up;
        // Only the stretch between the thumb and the pressed end is darkened, so one edge of the
        // track is pulled in to the thumb.
        if (vertical) (up ? held.bottom : held.top) = up ? p.thumb.top : p.thumb.bottom;
        else (up ? held.right : held.left) = up ? p.thumb.left : p.thumb.right;
        dc.FillSolidRect(held, GetSysColor(COLOR_3DDKSHADOW));
    }
    draw_button_face(dc, p.thumb, false);
}

} // namespace qv::gui
