/*
 * Shows a view through a movable position, in a child window with its own scroll bars. Open and
 * SetRect lead to UpdateScrollBars, which works out the visible area and both ranges and ends in
 * ScrollTo. Bar messages and the wheel become a limited step from the current position and end
 * there too. ScrollTo stores the position, moves the pixels and notifies the content, and OnPaint
 * shifts its drawing by the same position.
 */
#include "panel/ScrollDecorator.h"

#include "document/CPortal.h"
#include "document/document_services.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "panel/CPortalWnd.h"
#include "panel/layout_limits.h"
#include "panel/single_child_slot.h"

#include <algorithm>

namespace {

constexpr UINT parent_dc_style = 0x80;
constexpr DWORD window_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL;
constexpr int scroll_notice = 13;

int reach(int v) { return std::clamp(v, 0, 4 * panel_layout::max_extent); }

// A delta kept within [low, high]; the low end wins when they cross.
int clamp_delta(int delta, int low, int high) { return std::max(std::min(delta, high), low); }

// The range of one bar: a quarter of the overflow more than the overflow,
// that quarter as the page. A bar in use reaches its position at least,
// so a view scrolled further than its content now needs can come back.
ScrollDecorator::bar_geometry geometry(int content, int visible, int position, bool in_use) {
    // Content 500 in 300 visible overflows by 200, which gives max 250, page 50 and a limit of
    // 201. The position counts as overflow while the bar is in use.
    int overflow = std::max(content - visible, 0);
    if (in_use) overflow = std::max(overflow, position);
    return {overflow + overflow / 4, overflow / 4, in_use};
}

} // namespace

int ScrollDecorator::bar_geometry::limit() const { return std::max(page > 0 ? max - page + 1 : max, 0); }

ScrollDecorator::ScrollDecorator() {
    SetFlags(uint32_t{VF_FILL_CELL_HEIGHT} | uint32_t{VF_OWNED_BY_PARENT} | uint32_t{VF_FILL_CELL_WIDTH}, true);
}

ScrollDecorator::~ScrollDecorator() {
    Close();
    DeleteOwnedChildren();
}

void ScrollDecorator::AddChild(CVisualOb* child, bool at_front) {
    replace_single_child(this, content_, child);
    CVisualWnd::AddChild(child, at_front);
}

void ScrollDecorator::Open() {
    CWndOb* ancestor = GetWndOb();
    CWnd* parent = ancestor ? ancestor->GetWnd() : nullptr;
    // Needs an ancestor whose window exists; a second Open keeps the window already made.
    if (parent && parent->GetSafeHwnd() && !GetSafeHwnd()) {
        const CString window_class = qv::gui::register_window_class(parent_dc_style, IDC_ARROW);
        CreateEx(0, window_class.c_str(), "", window_style, GetRectInWindow(), parent, control_id);
    }
    CVisualOb::Open();
    UpdateScrollBars();
}

void ScrollDecorator::SetRect(const CRect& r) {
    // The content is sized first, from its own preference and not from r, because UpdateScrollBars
    // then measures its children.
    if (content_) content_->SetRect(CRect(CPoint(), panel_layout::clamp_size(content_->GetPreferredSize())));
    CWndOb::SetRect(r);
    UpdateScrollBars();
}

CSize ScrollDecorator::GetPreferredSize() {
    for (CVisualOb* p = GetParent(); p; p = p->GetParent())
        if (auto* portal = dynamic_cast<CPortalWnd*>(p)) {
            if (CPortal* shown = portal->GetPortal()) mode_ = shown->GetScrollBarsMode();
            // The search ends at the nearest sub-panel even when that shows nothing; the mode then
            // stays as it was.
            break;
        }
    return {GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

void ScrollDecorator::UpdateScrollBars() {
    const CRect own = GetRect();
    visible_ = CRect(0, 0, panel_layout::clamp_extent(int64_t(own.right) - own.left),
                     panel_layout::clamp_extent(int64_t(own.bottom) - own.top));
    const bool none = mode_ == mode_none;
    CSize size = visible_.Size();
    if (!none) {
        // Children's rects and the stored position come from the patch:
        // kept where the ranges cannot overflow.
        const CPoint extent = content_ ? content_->GetChildrenExtent() : CPoint();
        // Limiting both ends keeps the quarter added in geometry() from overflowing an int and
        // turns negative extents into 0.
        size = CSize(reach(extent.x), reach(extent.y));
    }
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL), bar_height = GetSystemMetrics(SM_CYHSCROLL);
    // Without bars nothing scrolls, so the content shows from its origin.
    const CPoint at = none ? CPoint() : CPoint(reach(position_.x), reach(position_.y));
    bool horizontal = false, vertical = false;
    // Overflow up to a bar's thickness brings no bar: with 300 visible and a 17 pixel bar, content
    // of 317 has none and 318 has one.
    if (visible_.Width() < size.cx || visible_.Height() < size.cy) {
        horizontal = visible_.Width() + bar_width < size.cx;
        vertical = visible_.Height() + bar_height < size.cy;
    }
    // A view that is already scrolled keeps its bar, or the user could not bring it back.
    horizontal = horizontal || at.x != 0;
    vertical = vertical || at.y != 0;
    // The bars' area comes off before the ranges are computed, so that content hidden behind a bar
    // can still be scrolled into view.
    if (horizontal) visible_.bottom = std::max(visible_.top, visible_.bottom - bar_height);
    if (vertical) visible_.right = std::max(visible_.left, visible_.right - bar_width);
    horizontal_ = geometry(size.cx, visible_.Width(), at.x, horizontal);
    vertical_ = geometry(size.cy, visible_.Height(), at.y, vertical);
    apply_bar(SB_HORZ, horizontal_);
    apply_bar(SB_VERT, vertical_);
    // Comes after the ranges, since Windows limits a bar's position to the range it has at that
    // moment.
    ScrollTo(at.x, at.y);
}

void ScrollDecorator::apply_bar(int bar, const bar_geometry& g) {
    if (!GetSafeHwnd()) return;
    if (!g.in_use) {
        ShowScrollBar(bar, false);
        return;
    }
    SCROLLINFO info;
    // The position is left out of the mask, as ScrollTo sets it.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = g.max;
    info.nPage = UINT(g.page);
    SetScrollInfo(bar, &info, true);
}

// Does not limit x and y, so callers must. Without a window the position is just stored and the
// content hears nothing.
void ScrollDecorator::ScrollTo(int x, int y) {
    const CPoint old = position_;
    position_ = CPoint(x, y);
    if (!GetSafeHwnd()) return;
    // Set even when the position is unchanged, because the ranges may be new.
    SetScrollPos(SB_HORZ, x, true);
    SetScrollPos(SB_VERT, y, true);
    if (!content_ || position_ == old) return;
    // The pixels move against the position: going from 0 to 10 shifts them by -10.
    ScrollWindow(old.x - x, old.y - y);
    content_->OnNotify(nullptr, scroll_notice, reinterpret_cast<intptr_t>(&position_));
}

void ScrollDecorator::ScrollByBar(int bar, UINT code, int thumb) {
    const bar_geometry& g = GetBar(bar);
    if (!g.in_use) return;
    const int cur = bar == SB_VERT ? position_.y : position_.x;
    const int limit = g.limit();
    int delta = 0;
    switch (code) {
    case SB_LINEUP: delta = -line_step; break;
    case SB_LINEDOWN: delta = line_step; break;
    // A page step is one less than the page: max 250 and limit 201 give 49.
    case SB_PAGEUP: delta = limit - g.max; break;
    case SB_PAGEDOWN: delta = g.max - limit; break;
    case SB_THUMBTRACK: delta = thumb - cur; break;
    default: break;
    }
    // Near an end the step shrinks: at 195 with a limit of 201, a line down moves 6.
    delta = clamp_delta(delta, -cur, limit - cur);
    if (delta == 0) return;
    if (bar == SB_VERT) ScrollTo(position_.x, cur + delta);
    else ScrollTo(cur + delta, position_.y);
}

void ScrollDecorator::ScrollByWheel(int wheel_delta) {
    // One short of the bar's last position, whether the bar is in use or not.
    const int cur = position_.y;
    // Turning the wheel forward gives a positive delta and scrolls up, hence the sign. A small
    // overflow without a bar can be scrolled as well. With no overflow at position 0 the high end
    // is -1 and the low end 0, so the low end wins and nothing moves.
    const int delta = clamp_delta(-wheel_delta, -cur, vertical_.limit() - cur - 1);
    if (delta != 0) ScrollTo(position_.x, cur + delta);
}

void ScrollDecorator::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    // A bar that is not null is a separate scroll bar control, not the window's own.
    if (!bar) ScrollByBar(SB_HORZ, code, int(pos));
}

void ScrollDecorator::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    if (!bar) ScrollByBar(SB_VERT, code, int(pos));
}

bool ScrollDecorator::OnMouseWheel(UINT, short delta, CPoint) {
    ScrollByWheel(delta);
    return true;
}

void ScrollDecorator::OnPaint() {
    CPaintDC dc(this);
    // From here on the context uses content coordinates, the clip box included, so it compares
    // directly with the content's rect.
    const CPoint old = dc.OffsetViewportOrg(-position_.x, -position_.y);
    PaintBuffered(&dc);
    // Nothing paints beyond a content smaller than the window (the tiles
    // hold whatever was drawn last): the window colour goes there.
    if (content_) {
        CRect clip;
        dc.GetClipBox(&clip);
        const CRect c = content_->GetRect();
        const CRect right(std::max(c.right, clip.left), clip.top, clip.right, clip.bottom);
        // Stops at the content's right edge, as the strip on the right already covers the corner.
        const CRect below(clip.left, std::max(c.bottom, clip.top), std::min(c.right, clip.right), clip.bottom);
        if (!right.IsRectEmpty()) dc.FillSolidRect(right, GetSysColor(COLOR_WINDOW));
        if (!below.IsRectEmpty()) dc.FillSolidRect(below, GetSysColor(COLOR_WINDOW));
    }
    dc.SetViewportOrg(old);
}

LRESULT ScrollDecorator::WindowProc(UINT message, WPARAM w, LPARAM l) {
    if (message != WM_CHAR) return CVisualWnd::WindowProc(message, w, l);
    // WM_CHAR packs the repeat count in the low word and the key flags in the high word.
    on_char(UINT(w), LOWORD(uintptr_t(l)), HIWORD(uintptr_t(l)));
    return 0;
}

void ScrollDecorator::on_char(unsigned key, unsigned repeat, unsigned flags) {
    if (key == VK_SPACE) {
        // The application stops and restarts the engine through its own
        // handshake with the audio thread.
        document_services* doc = GetDocument();
        if (application_services* app = doc ? doc->GetApplication() : nullptr) app->ToggleEngine();
        return;
    }
    CVisualOb* focus = GetFocusHolder();
    if (!focus || focus == this) return;
    handler_guard keep(focus);
    focus->OnChar(key, repeat, flags);
}

void ScrollDecorator::OnContextMenu(CWnd* wnd, CPoint screen) {
    // No menu opens while a widget holds the mouse, as during a drag.
    if (CVisualOb::GetCapture()) return;
    CVisualWnd::OnContextMenu(wnd, screen);
}

void ScrollDecorator::OnKillFocus(CWnd* next) {
    CVisualWnd::OnKillFocus(next);
    // Losing the keyboard focus also ends a drag in progress.
    OnCaptureLost();
}
