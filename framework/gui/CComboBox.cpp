/*
 * Runs a drop-down list as two windows: the field, which owns the items and the selection, and a
 * separate list window that exists only while dropped. ShowDropDown opens the list and list_closed
 * takes its outcome; in between it is remembered by handle and looked up for each use. Selections
 * set by program calls are silent, while the user's pass through choose and notify the parent.
 * Since a parent's handler may destroy the control, code that goes on after a notification first
 * checks still_there with a handle saved beforehand.
 */
#include "framework/gui/CComboBox.h"

#include "framework/gui/combo_list.h"
#include "framework/gui/control_drawing.h"
#include "framework/gui/font_face.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"

#include <algorithm>
#include <cctype>

using qv::gui::still_there;

CComboBox::CComboBox() = default;

CComboBox::~CComboBox() {
    if (CWnd* list = CWnd::FromHandle(list_)) list->DestroyWindow();
}

bool CComboBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // The scroll bar styles are the list's: the field has none.
    return CWnd::Create("", "", (style | WS_CHILD) & ~(WS_VSCROLL | WS_HSCROLL), rect, parent, id);
}

int CComboBox::GetItemHeight() const {
    CFont* f = qv::gui::control_font(this);
    // Without a usable font a row is 16 pixels high; the result is never 0, so callers can divide
    // by it.
    if (!f || !f->face()) return 16;
    const qv::gui::face_metrics& m = f->face()->metrics();
    return std::max(1, m.ascent + m.descent + 2);
}

int CComboBox::field_height() const { return GetItemHeight() + 6; }

LRESULT CComboBox::WindowProc(UINT message, WPARAM w, LPARAM l) {
    LRESULT r = CWnd::WindowProc(message, w, l);
    // A new font changes the field's height.
    if (message == WM_SETFONT && GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        // Passing field plus list height keeps the total: field 22 and list 100 with a new field
        // of 26 leave 96 for the list.
        OnSize(SIZE_RESTORED, rc.Width(), rc.Height() + drop_height_);
    }
    return r;
}

void CComboBox::OnSize(UINT, int cx, int cy) {
    if (sizing_) return;
    int field = field_height();
    CRect wr;
    GetWindowRect(&wr);
    // The height asked for holds the list; the window keeps the field's.
    if (cy != field || wr.Height() != field) {
        // At least one row and its border remain, even when the height asked for is no more than
        // the field.
        drop_height_ = std::max(GetItemHeight() + 2, cy - field);
        // Marks the resize as the control's own, so a nested OnSize is not taken for a new
        // request.
        sizing_ = true;
        SetWindowPos(nullptr, 0, 0, std::max(1, wr.Width()), field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        sizing_ = false;
    }
    (void)cx;
    Invalidate(false);
}

void CComboBox::OnDestroy() {
    if (CWnd* list = CWnd::FromHandle(list_)) list->DestroyWindow();
    list_ = 0;
}

int CComboBox::AddString(const char* text) {
    item it{CString(text ? text : ""), 0};
    int at = int(items_.size());
    // A text goes after its equals, ignoring case: "b" added to "a", "B", "c" lands at index 2.
    // The search relies on items already in order, which InsertString itself does not enforce.
    if (GetStyle() & CBS_SORT)
        at = int(std::upper_bound(items_.begin(), items_.end(), it,
                                  [](const item& a, const item& b) { return a.text.CompareNoCase(b.text) < 0; }) -
                 items_.begin());
    return InsertString(at, text);
}

int CComboBox::InsertString(int index, const char* text) {
    if (index < -1 || index > GetCount()) return CB_ERR;
    if (index == -1) index = GetCount();
    items_.insert(items_.begin() + index, item{CString(text ? text : ""), 0});
    // The same item stays selected: with sel_ 2, inserting at 1 makes it 3. No selection, -1, is
    // below any index used here.
    if (sel_ >= index) ++sel_;
    Invalidate(false);
    return index;
}

int CComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    items_.erase(items_.begin() + index);
    if (sel_ == index) sel_ = -1;
    else if (sel_ > index) --sel_;
    show_text();
    return GetCount();
}

void CComboBox::ResetContent() {
    items_.clear();
    sel_ = -1;
    show_text();
}

int CComboBox::GetLBText(int index, CString& text) const {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    text = items_[size_t(index)].text;
    return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const {
    return index < 0 || index >= GetCount() ? CB_ERR : items_[size_t(index)].text.GetLength();
}

int CComboBox::FindStringExact(int after, const char* text) const {
    int n = GetCount();
    for (int k = 1; k <= n; ++k) {
        // The search starts after the given item and wraps: with 3 items and after 1 it visits 2,
        // 0, 1. With no items the loop does not run, so n is never 0 here.
        int i = ((after < 0 ? -1 : after) + k) % n;
        if (items_[size_t(i)].text.CompareNoCase(text ? text : "") == 0) return i;
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, uintptr_t data) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    items_[size_t(index)].data = data;
    return 0;
}

uintptr_t CComboBox::GetItemData(int index) const {
    return index < 0 || index >= GetCount() ? uintptr_t(CB_ERR) : items_[size_t(index)].data;
}

int CComboBox::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) {
        sel_ = -1;
        show_text();
        return CB_ERR;
    }
    sel_ = index;
    show_text();
    return index;
}

void CComboBox::show_text() {
    CWnd::DefWindowProc(WM_SETTEXT, 0, LPARAM(sel_ >= 0 ? items_[size_t(sel_)].text.c_str() : ""));
    Invalidate(false);
}

void CComboBox::choose(int index) {
    // Choosing the current item again is no change and sends nothing.
    if (index < 0 || index >= GetCount() || index == sel_) return;
    sel_ = index;
    show_text();
    qv::gui::notify_parent(this, CBN_SELCHANGE);
}

bool CComboBox::GetDroppedState() const { return CWnd::FromHandle(list_) != nullptr; }

void CComboBox::GetDroppedControlRect(CRect* r) const {
    CRect field;
    GetWindowRect(&field);
    int ih = GetItemHeight();
    // Rows are limited by the items and by the room: 98 / 18 gives 5, so 3 items take 3 rows and 3
    // * 18 + 2 = 56 pixels. An empty list still gets one row.
    int rows = std::max(1, std::min(GetCount(), (drop_height_ - 2) / ih));
    int h = rows * ih + 2;
    CRect list(field.left, field.bottom, field.right, field.bottom + h);
    // Where it does not fit below, it drops upwards.
    if (list.bottom > qv::gui::screen_size().cy && field.top - h >= 0) list.OffsetRect(0, field.top - h - list.top);
    *r = list;
}

void CComboBox::ShowDropDown(bool show) {
    qv::gui::combo_list* list = dynamic_cast<qv::gui::combo_list*>(CWnd::FromHandle(list_));
    if (!show) {
        if (list) list->close(false);
        return;
    }
    if (list || !IsWindowEnabled()) return;
    // Saved before CBN_DROPDOWN, whose handler may fill the list or destroy the control.
    HWND me = GetSafeHwnd();
    qv::gui::notify_parent(this, CBN_DROPDOWN);
    if (!still_there(me, this)) return;
    if (qv::gui::combo_list* opened = qv::gui::combo_list::open(this)) list_ = opened->GetSafeHwnd();
    Invalidate(false);
}

void CComboBox::list_closed(bool chosen, int index) {
    HWND me = GetSafeHwnd();
    // Cleared before the notifications, so handlers already see the list as closed.
    list_ = 0;
    Invalidate(false);
    qv::gui::notify_parent(this, CBN_CLOSEUP);
    if (!still_there(me, this)) return;
    // Picking the row already selected counts as a cancel. A real change sends CBN_CLOSEUP,
    // CBN_SELENDOK and then CBN_SELCHANGE from choose.
    bool changes = chosen && index >= 0 && index != sel_;
    qv::gui::notify_parent(this, changes ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!still_there(me, this)) return;
    if (changes) choose(index);
}

CRect CComboBox::button_rect() const {
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(2, 2);
    // In a field narrower than a scroll bar the button shrinks to the width there is.
    r.left = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    return r;
}

void CComboBox::OnLButtonDown(UINT, CPoint) {
    HWND me = GetSafeHwnd();
    if (GetFocus() != this) SetFocus();
    if (!still_there(me, this)) return;
    ShowDropDown(!GetDroppedState());
}

void CComboBox::OnKeyDown(UINT key, UINT, UINT) {
    bool alt = GetKeyState(VK_MENU) < 0;
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        ShowDropDown(!GetDroppedState());
        return;
    }
    int n = GetCount();
    if (n == 0) return;
    // A page is as many rows as the list has room for, at least one, so paging makes progress.
    int page = std::max(1, (drop_height_ - 2) / GetItemHeight());
    // With nothing selected i is -1: up, left and page up go to the first item, and down reaches
    // it by adding 1.
    int i = sel_;
    switch (key) {
    case VK_UP:
    case VK_LEFT: i = i < 0 ? 0 : i - 1; break;
    case VK_DOWN:
    case VK_RIGHT: i = i + 1; break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    case VK_PRIOR: i = i < 0 ? 0 : i - page; break;
    case VK_NEXT: i = i + page; break;
    default: return;
    }
    // Steps past either end stop there, and choose then ignores an unchanged index.
    choose(std::clamp(i, 0, n - 1));
}

void CComboBox::OnChar(UINT ch, UINT, UINT) {
    if (ch < 32 || ch > 126) return;
    int n = GetCount();
    for (int k = 1; k <= n; ++k) {
        // Starts after the selection and tries it last, so typing a letter again steps through the
        // items that begin with it. With sel_ 1 of 3 items the order is 2, 0, 1.
        int i = (sel_ + k + n) % n;
        const CString& t = items_[size_t(i)].text;
        if (!t.IsEmpty() && std::tolower((unsigned char)t[0]) == std::tolower(int(ch))) {
            choose(i);
            return;
        }
    }
}

void CComboBox::OnSetFocus(CWnd*) {
    Invalidate(false);
    qv::gui::notify_parent(this, CBN_SETFOCUS);
}

void CComboBox::OnKillFocus(CWnd*) {
    HWND me = GetSafeHwnd();
    ShowDropDown(false);
    if (!still_there(me, this)) return;
    Invalidate(false);
    qv::gui::notify_parent(this, CBN_KILLFOCUS);
}

void CComboBox::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    bool enabled = IsWindowEnabled(), focused = GetFocus() == this, dropped = GetDroppedState();
    CRect in = qv::gui::draw_edge(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    in = qv::gui::draw_edge(dc, in, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    dc.FillSolidRect(in, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    CRect button = button_rect();
    qv::gui::draw_button_face(dc, button, dropped);
    CRect arrow = button;
    if (dropped) arrow.OffsetRect(1, 1);
    qv::gui::draw_arrow(dc, arrow, qv::gui::arrow_direction::down, enabled);

    CRect text(in.left + 1, in.top + 1, button.left - 1, in.bottom - 1);
    bool marked = focused && !dropped && enabled;
    if (marked) dc.FillSolidRect(text, GetSysColor(COLOR_HIGHLIGHT));
    if (sel_ >= 0) {
        dc.SelectObject(qv::gui::control_font(this));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(!enabled ? COLOR_GRAYTEXT : marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        CRect t = text;
        t.left += 2;
        // DT_NOPREFIX keeps an ampersand in an item visible instead of underlining the next
        // letter.
        dc.DrawText(items_[size_t(sel_)].text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (marked) qv::gui::draw_focus_rect(dc, text, GetSysColor(COLOR_HIGHLIGHTTEXT));
}
