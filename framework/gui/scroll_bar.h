#pragma once
// A window's scroll bar: what it holds, where its parts lie and how it is
// drawn. The window system keeps one per bar of every window and tracks the
// pointer on them (window_scroll_bars.cpp). UI thread only.

#include "framework/gui/gui_types.h"

class CDC;

namespace qv::gui {

enum class scroll_part { none, arrow_up, page_up, thumb, page_down, arrow_down };

struct scroll_bar_state {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int track_pos = 0;
    bool tracking = false; // the thumb is dragged: it shows at track_pos
    bool keep_disabled = false; // SIF_DISABLENOSCROLL: shown even when it cannot scroll
    scroll_part pressed = scroll_part::none; // held down, with the pointer over it

    // The largest position: the high bound less the page plus 1.
    int limit() const;
    bool can_scroll() const { return min < max && page <= max - min; }
    int clamp(int p) const { return p < min ? min : p > limit() ? limit() : p; }
};

struct scroll_bar_parts {
    CRect arrow_up, arrow_down, track, thumb; // thumb empty: none
};

// bar: the bar's rectangle; vertical bars run top to bottom.
scroll_bar_parts scroll_bar_layout(const CRect& bar, bool vertical, const scroll_bar_state& s);
scroll_part scroll_bar_hit(const scroll_bar_parts& parts, bool vertical, CPoint p);
// The position a thumb starting there stands for (top or left edge).
int scroll_thumb_position(const scroll_bar_parts& parts, bool vertical, const scroll_bar_state& s, int thumb_start);
void draw_scroll_bar(CDC& dc, const CRect& bar, bool vertical, const scroll_bar_state& s);

} // namespace qv::gui
