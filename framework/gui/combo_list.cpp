/*
 * Shows a combo box's items in a popup and reports the pick back to the box. open() sizes the
 * popup, scrolls to the current selection and takes the grab; mouse and key handlers then move
 * hot_, the highlighted item, and top_, the first visible one. The items stay in the box and are
 * read from it on each use. Every handler that ends the list goes through close(), after which the
 * object no longer exists, so a handler must touch no member once it has called it.
 */
#include "framework/gui/combo_list.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_system.h"

#include <algorithm>
#include <cctype>

namespace qv::gui {

combo_list* combo_list::open(CComboBox* box) {
    window_system* sys = window_system::get();
    if (!sys) return nullptr;
    CRect r;
    box->GetDroppedControlRect(&r);
    auto* list = new combo_list(box);
    list->box_window_ = box->GetSafeHwnd();
    list->item_height_ = box->GetItemHeight();
    // A height of 102 with items of 20 gives 5 rows.
    list->rows_ = std::max(1, (r.Height() - 2) / list->item_height_);
    bool scrolls = box->GetCount() > list->rows_;
    if (!list->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "", "", WS_POPUP | WS_BORDER | (scrolls ? WS_VSCROLL : 0), r,
                        box, 0)) {
        delete list;
        return nullptr;
    }
    if (scrolls) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = box->GetCount() - 1;
        si.nPage = UINT(list->rows_);
        list->SetScrollInfo(SB_VERT, &si);
    }
    list->hot_ = box->GetCurSel();
    // Puts the selection in the last row: item 7 with 5 rows gives top 3. With no selection the
    // negative value is clamped to 0.
    list->scroll_to(list->hot_ - list->rows_ + 1);
    list->ShowWindow(SW_SHOWNA);
    sys->set_grab(list->GetSafeHwnd());
    return list;
}

void combo_list::close(bool chosen) {
    // OnCancelMode also calls close(), so a cancel that arrives while closing has to stop here.
    if (closing_) return;
    closing_ = true;
    // Copied to locals because DestroyWindow() ends in deleting this object.
    int chosen_index = hot_;
    HWND box = box_window_;
    CComboBox* b = box_;
    if (window_system* sys = window_system::get()) sys->release_grab(GetSafeHwnd());
    DestroyWindow(); // deletes this
    // The box may be gone by now, so its pointer is compared with the window's current owner
    // before it is used.
    if (CWnd::FromHandle(box) == b) b->list_closed(chosen, chosen_index);
}

int combo_list::item_at(CPoint p) const {
    CRect c;
    GetClientRect(&c);
    if (!c.PtInRect(p)) return -1;
    // With top_ 3 and items of 20, y 45 is item 5. Space below the last item gives -1.
    int i = top_ + p.y / item_height_;
    return i < count() ? i : -1;
}

void combo_list::set_hot(int i) {
    if (i == hot_) return;
    hot_ = i;
    Invalidate(false);
}

void combo_list::scroll_to(int top) {
    // 12 items in 5 rows allow a top from 0 to 7.
    top = std::clamp(top, 0, std::max(0, count() - rows_));
    if (top == top_) return;
    top_ = top;
    if (GetStyle() & WS_VSCROLL) SetScrollPos(SB_VERT, top_);
    Invalidate(false);
}

void combo_list::OnMouseMove(UINT, CPoint p) {
    int i = item_at(p);
    // Off the items the last highlight stays.
    if (i >= 0) set_hot(i);
}

void combo_list::OnLButtonDown(UINT, CPoint p) {
    CRect c;
    GetClientRect(&c);
    CRect w;
    GetWindowRect(&w);
    CPoint screen = p;
    ClientToScreen(&screen);
    // A press outside the list closes it and is spent.
    if (!w.PtInRect(screen)) close(false);
    else if (c.PtInRect(p)) set_hot(item_at(p));
}

void combo_list::OnLButtonUp(UINT, CPoint p) {
    int i = item_at(p);
    if (i < 0) return;
    hot_ = i;
    close(true);
}

void combo_list::OnKeyDown(UINT key, UINT, UINT) {
    int n = count();
    int i = hot_;
    switch (key) {
    case VK_ESCAPE: close(false); return;
    case VK_RETURN: close(true); return;
    case VK_F4: close(true); return;
    case VK_UP: i = i < 0 ? 0 : i - 1; break;
    case VK_DOWN: i = i + 1; break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    // Paging keeps one row of overlap: from item 10 with 5 rows up to 6.
    case VK_PRIOR: i = i < 0 ? 0 : i - rows_ + 1; break;
    case VK_NEXT: i = i + rows_ - 1; break;
    default: return;
    }
    // An empty list would give clamp an upper bound below its lower one.
    if (n == 0) return;
    i = std::clamp(i, 0, n - 1);
    set_hot(i);
    // Scrolls just far enough to show the item: item 8 with top 3 and 5 rows gives top 4.
    if (i < top_) scroll_to(i);
    else if (i >= top_ + rows_) scroll_to(i - rows_ + 1);
}

void combo_list::OnChar(UINT ch, UINT, UINT) {
    if (ch < 32 || ch > 126) return;
    int n = count();
    for (int k = 1; k <= n; ++k) {
        // Starts after the highlight and wraps round to it last, so repeating a letter steps
        // through its matches. With hot_ at -1 the first item tried is 0.
        int i = (hot_ + k + n) % n;
        CString t;
        box_->GetLBText(i, t);
        if (!t.IsEmpty() && std::tolower((unsigned char)t[0]) == std::tolower(int(ch))) {
            set_hot(i);
            if (i < top_ || i >= top_ + rows_) scroll_to(i - rows_ / 2);
            return;
        }
    }
}

bool combo_list::OnMouseWheel(UINT, short delta, CPoint) {
    // A notch of 120 moves three rows, up when positive: top 6 becomes 3.
    scroll_to(top_ - delta / WHEEL_DELTA * 3);
    return true;
}

void combo_list::OnVScroll(UINT code, UINT, CWnd*) {
    SCROLLINFO si;
    GetScrollInfo(SB_VERT, &si);
    switch (code) {
    case SB_LINEUP: scroll_to(top_ - 1); break;
    case SB_LINEDOWN: scroll_to(top_ + 1); break;
    case SB_PAGEUP: scroll_to(top_ - rows_); break;
    case SB_PAGEDOWN: scroll_to(top_ + rows_); break;
    case SB_THUMBTRACK:
    // The thumb's place comes from the scroll info, not from the message's own position argument.
    case SB_THUMBPOSITION: scroll_to(si.nTrackPos); break;
    default: break;
    }
}

void combo_list::OnPaint() {
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    // OnEraseBkgnd paints nothing, so the background, including rows without items, is filled
    // here.
    dc.FillSolidRect(c, GetSysColor(COLOR_WINDOW));
    dc.SelectObject(control_font(box_));
    dc.SetBkMode(TRANSPARENT);
    for (int row = 0; row < rows_ && top_ + row < count(); ++row) {
        int i = top_ + row;
        CRect r(c.left, row * item_height_, c.right, (row + 1) * item_height_);
        bool hot = i == hot_;
        if (hot) dc.FillSolidRect(r, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        CString t;
        box_->GetLBText(i, t);
        // Indented after the fill, so the highlight spans the full width and only the text moves
        // in.
        r.left += 2;
        dc.DrawText(t, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

} // namespace qv::gui
