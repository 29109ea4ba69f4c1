// Window scroll bars: their place in the frame, showing and hiding them, and
// the pointer on them (arrows and the track repeat while held, the thumb
// drags).
#include "framework/gui/window_system.h"

#include "framework/gui/system_metrics.h"

namespace qv::gui {

namespace {
// A held arrow or track sends its first code at the press, the second after 400 ms and then one
// each 50 ms: held for 500 ms, at most four.
constexpr uint32_t first_repeat_ms = 400, next_repeat_ms = 50;

// The thumb and none fall to the default, but callers rule both out before they ask.
UINT code_of(scroll_part p) {
    switch (p) {
    case scroll_part::arrow_up: return SB_LINEUP;
    case scroll_part::arrow_down: return SB_LINEDOWN;
    case scroll_part::page_up: return SB_PAGEUP;
    case scroll_part::page_down: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}
} // namespace

// The result is in window coordinates, just outside the client area: with a client right edge of
// 200 and a width of 16, the vertical bar spans 200 to 216.
CRect window_system::scroll_bar_rect(const window_node* n, int bar) const {
    CRect c = client_in_window(n);
    if (bar == SB_VERT) return CRect(c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom);
    return CRect(c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL));
}

// Both marks are needed: nc_dirty has the frame painted again, damage has the root show the
// result.
void window_system::scroll_bar_changed(window_node* n, int bar) {
    n->nc_dirty = true;
    if ((n->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) && visible(n)) damage(n, scroll_bar_rect(n, bar));
}

void window_system::show_scroll_bar(window_node* n, int bar, bool show) {
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (((n->style & bit) != 0) == show) return;
    // Tracking ends while the bar still has its style bit; the closing messages run handlers that
    // may destroy the window, hence the lookup after it.
    if (!show && track_.h == n->id && track_.bar == bar) end_scroll_track(false);
    if (!(n = find(n->id))) return;
    n->style = show ? n->style | bit : n->style & ~bit;
    frame_changed(n);
    CRect client = client_in_window(n);
    send(n->id, WM_SIZE, SIZE_RESTORED, MAKELPARAM(unsigned(client.Width()), unsigned(client.Height())));
}

void window_system::begin_scroll_track(window_node* n, int bar, CPoint screen) {
    if (track_.h) return;
    scroll_bar_state& s = n->bars[bar];
    bool vertical = bar == SB_VERT;
    CPoint p = screen - window_screen_origin(n);
    scroll_bar_parts parts = scroll_bar_layout(scroll_bar_rect(n, bar), vertical, s);
    scroll_part part = scroll_bar_hit(parts, vertical, p);
    if (part == scroll_part::none || !s.can_scroll()) return;
    // Stored before the first send, so that a handler which ends the tracking finds it.
    track_ = scroll_track{n->id, bar, part, true, 0, p, backend_->now_ms() + first_repeat_ms};
    if (part == scroll_part::thumb) {
        s.tracking = true;
        s.track_pos = s.pos;
        // Keeps the thumb from jumping to the pointer: pressed at 46 on a thumb that starts at 40,
        // the offset is 6, and a move to 60 asks for a start of 54.
        track_.grab_offset = vertical ? p.y - parts.thumb.top : p.x - parts.thumb.left;
    } else {
        s.pressed = part;
    }
    scroll_bar_changed(n, bar);
    if (part != scroll_part::thumb) send_scroll(n->id, bar, code_of(part), 0);
}

// Only the low 16 bits of the position fit: 70000 arrives as 4464. During a drag the bar's
// track_pos holds the full value.
void window_system::send_scroll(HWND h, int bar, UINT code, int pos) {
    send(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, unsigned(pos) & 0xFFFF), 0);
    if (!find(h) && track_.h == h) track_ = scroll_track();
}

void window_system::track_scroll(const input_event& e) {
    window_node* n = find(track_.h);
    if (!n) {
        track_ = scroll_track();
        return;
    }
    if (e.kind != input_event::type::mouse_move) {
        // A lost pointer counts as not released, so SB_THUMBPOSITION is left out.
        end_scroll_track(e.kind == input_event::type::button_up);
        return;
    }
    scroll_bar_state& s = n->bars[track_.bar];
    bool vertical = track_.bar == SB_VERT;
    CPoint p = e.screen - window_screen_origin(n);
    track_.last = p;
    scroll_bar_parts parts = scroll_bar_layout(scroll_bar_rect(n, track_.bar), vertical, s);
    if (track_.part == scroll_part::thumb) {
        int pos = scroll_thumb_position(parts, vertical, s, (vertical ? p.y : p.x) - track_.grab_offset);
        if (pos == s.track_pos) return;
        s.track_pos = pos;
        scroll_bar_changed(n, track_.bar);
        send_scroll(n->id, track_.bar, SB_THUMBTRACK, pos);
        return;
    }
    // Off the pressed part, the part no longer shows as pressed and repeat_scroll sends nothing;
    // back on it, both resume.
    bool inside = scroll_bar_hit(parts, vertical, p) == track_.part;
    if (inside == track_.inside) return;
    track_.inside = inside;
    s.pressed = inside ? track_.part : scroll_part::none;
    scroll_bar_changed(n, track_.bar);
}

void window_system::repeat_scroll() {
    if (!track_.h || track_.part == scroll_part::thumb) return;
    uint32_t now = backend_->now_ms();
    if (int32_t(now - track_.next_repeat) < 0) return;
    track_.next_repeat = now + next_repeat_ms;
    window_node* n = find(track_.h);
    if (!n || !track_.inside) return;
    bool vertical = track_.bar == SB_VERT;
    // The track repeats until the thumb reaches the pointer.
    scroll_bar_parts parts = scroll_bar_layout(scroll_bar_rect(n, track_.bar), vertical, n->bars[track_.bar]);
    if (scroll_bar_hit(parts, vertical, track_.last) != track_.part) return;
    send_scroll(n->id, track_.bar, code_of(track_.part), 0);
}

// Copies and clears track_ first, so handlers called from here find no tracking under way. A thumb
// drag reports its final position only on a release; SB_ENDSCROLL follows in either case, as long
// as the window still exists.
void window_system::end_scroll_track(bool released) {
    scroll_track t = track_;
    track_ = scroll_track();
    window_node* n = find(t.h);
    if (!n) return;
    scroll_bar_state& s = n->bars[t.bar];
    bool thumb = s.tracking;
    int pos = s.track_pos;
    s.tracking = false;
    s.pressed = scroll_part::none;
    scroll_bar_changed(n, t.bar);
    if (thumb && released) send_scroll(t.h, t.bar, SB_THUMBPOSITION, pos);
    if (find(t.h)) send_scroll(t.h, t.bar, SB_ENDSCROLL, 0);
}

} // namespace qv::gui
