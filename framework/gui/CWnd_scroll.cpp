// The window's own scroll bars.
#include "framework/gui/CWnd.h"

#include "framework/gui/window_system.h"

#include <algorithm>

using qv::gui::scroll_bar_state;
using qv::gui::window_node;
using qv::gui::window_system;

namespace {

// Null means there is no window system, the bar is neither SB_HORZ nor SB_VERT (SB_BOTH included),
// or the lookup found no node. Callers index bars[bar] only after a non-null result, so this check
// also keeps that index in bounds.
window_node* bar_node(const CWnd* w, int bar) {
    window_system* s = window_system::get();
    if (!s || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return s->find(w->GetSafeHwnd());
}

} // namespace

int CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, bool) {
    window_node* n = bar_node(this, bar);
    if (!n || !info) return 0;
    scroll_bar_state& s = n->bars[bar];
    if (info->fMask & SIF_RANGE) {
        // The ends may come reversed: nMin 10 with nMax 0 is stored as 0 to 10.
        s.min = std::min(info->nMin, info->nMax);
        s.max = std::max(info->nMin, info->nMax);
    }
    // The range is stored first because the page is capped at its number of positions: 0 to 9 with
    // nPage 50 gives 10. The sum is done in long long since a full int range would overflow.
    if (info->fMask & SIF_PAGE) s.page = int(std::min<long long>(info->nPage, (long long)s.max - s.min + 1));
    if (info->fMask & SIF_POS) s.pos = info->nPos;
    // Clamped even without SIF_POS, as a new range or page can leave the old position outside the
    // limits.
    s.pos = s.clamp(s.pos);
    window_system* sys = window_system::get();
    sys->scroll_bar_changed(n, bar);
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        s.keep_disabled = (info->fMask & SIF_DISABLENOSCROLL) != 0;
        // Copied before show_scroll_bar, so nothing that call does to the node can change the
        // result.
        int pos = s.pos;
        sys->show_scroll_bar(n, bar, s.can_scroll() || s.keep_disabled);
        return pos;
    }
    return s.pos;
}

bool CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    window_node* n = bar_node(this, bar);
    if (!n || !info) return false;
    const scroll_bar_state& s = n->bars[bar];
    info->fMask = mask;
    if (mask & SIF_RANGE) info->nMin = s.min, info->nMax = s.max;
    if (mask & SIF_PAGE) info->nPage = UINT(s.page);
    if (mask & SIF_POS) info->nPos = s.pos;
    // Outside a drag the track position is simply the current position.
    if (mask & SIF_TRACKPOS) info->nTrackPos = s.tracking ? s.track_pos : s.pos;
    return true;
}

// Returns the position before the call, whereas SetScrollInfo returns the one after clamping.
int CWnd::SetScrollPos(int bar, int pos, bool) {
    window_node* n = bar_node(this, bar);
    if (!n) return 0;
    scroll_bar_state& s = n->bars[bar];
    int old = s.pos;
    s.pos = s.clamp(pos);
    if (s.pos != old) window_system::get()->scroll_bar_changed(n, bar);
    return old;
}

int CWnd::GetScrollPos(int bar) const {
    window_node* n = bar_node(this, bar);
    return n ? n->bars[bar].pos : 0;
}

// Going through SetScrollInfo means this also shows or hides the bar, and clears keep_disabled
// because the mask lacks SIF_DISABLENOSCROLL.
void CWnd::SetScrollRange(int bar, int min, int max, bool redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* min, int* max) const {
    window_node* n = bar_node(this, bar);
    if (min) *min = n ? n->bars[bar].min : 0;
    if (max) *max = n ? n->bars[bar].max : 0;
}

int CWnd::GetScrollLimit(int bar) const {
    window_node* n = bar_node(this, bar);
    return n ? n->bars[bar].limit() : 0;
}

void CWnd::ShowScrollBar(int bar, bool show) {
    if (bar == SB_BOTH) {
        ShowScrollBar(SB_HORZ, show);
        ShowScrollBar(SB_VERT, show);
        return;
    }
    if (window_node* n = bar_node(this, bar)) window_system::get()->show_scroll_bar(n, bar, show);
}
