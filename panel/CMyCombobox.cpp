/*
 * Fills drop-down lists from enumeration texts and keeps the selected item in step with a value.
 * Items are matched by the value stored as their data, not by their place in the list. One list
 * reads and writes a watched parameter as decimal text, the other a bound control as a short. Both
 * go through the shared base class for the window, filling and selection, and both must be filled
 * before a value can be selected.
 */
#include "panel/CMyCombobox.h"

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "framework/diagnostic_log.h"
#include "framework/gui/system_metrics.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/skin_text.h"

namespace {
constexpr DWORD combo_style = 0x54210003; // child, visible, vertical scroll, tab stop, drop-down list
} // namespace

combo_widget::~combo_widget() { Close(); }

bool combo_widget::create_window(std::shared_ptr<CFont> font) {
    CWnd* parent = parent_window();
    if (!parent) return false;
    CRect r = GetRectInWindow();
    // Windows counts the dropped list in a combo box's height, so without the extra pixels the
    // list would have no room to open.
    r.bottom += list_height;
    if (!Create(combo_style, r, parent, control_id)) return false;
    // Held here because the window uses the font without owning it.
    font_ = std::move(font);
    SetFont(font_.get());
    return true;
}

// With duplicate values the first item wins. On an empty list the last call selects nothing.
void combo_widget::SelectByValue(int value) {
    for (int i = 0; i < GetCount(); ++i)
        if (int(GetItemData(i)) == value) {
            SetCurSel(i);
            return;
        }
    SetCurSel(0);
}

void combo_widget::Fill(const CString& list) {
    ResetContent();
    it_enum_list it(list);
    for (it.First(); !it.IsDone(); it.Next()) {
        // Tested before adding, so a list of exactly max_items entries is shown whole and logs
        // nothing.
        if (GetCount() == max_items) {
            qv::log_line(CString::Formatted("A drop-down list shows the first %d of its entries", max_items));
            return;
        }
        const int i = AddString(it.CurrentItem()->text.c_str());
        // Going through intptr_t keeps the sign: -1 is stored with all bits set and SelectedValue
        // reads it back as -1.
        SetItemData(i, uintptr_t(intptr_t(it.CurrentItem()->value)));
    }
}

// A result of 0 can also be the value of a selected item.
int combo_widget::SelectedValue() const {
    const int sel = GetCurSel();
    return sel < 0 ? 0 : int(intptr_t(GetItemData(sel)));
}

void combo_widget::SetRect(const CRect& r) {
    CVisualOb::SetRect(r);
    // Before the window exists the rectangle is only stored; create_window reads it later.
    if (!HasWindow()) return;
    CRect w = GetRectInWindow();
    w.bottom += list_height;
    SetWindowPos(nullptr, w.left, w.top, w.Width(), w.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CWnd::Invalidate(true);
}

void combo_widget::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    activate();
    // Activating may doom this object or take its window, and the list must not drop down then.
    if (!IsDoomed() && HasWindow()) CComboBox::OnLButtonDown(flags, p);
}

// --- CMyCombobox -------------------------------------------------------------

CMyCombobox::CMyCombobox(const CRect& rect) {
    SetFlags(uint32_t(VF_ACCEPTS_FOCUS) | VF_FILL_CELL_WIDTH, true);
    SetRect(rect);
}

void CMyCombobox::Open() {
    if (!create_window(skin_category_font(GetSkin(), "control_edit"))) return;
    if (generic_parameter* p = GetWatched()) {
        Fill(p->GetEnumList());
        SelectByValue(text_to_int(p->GetValueText(), 10));
        SetFlags(VF_TOOL_TIP, true);
    }
    CVisualOb::Open();
    EnableToolTips(true);
}

// Selecting from code sends no CBN_SELCHANGE, so a value from the parameter is not written back to
// it.
void CMyCombobox::OnValueChanged() {
    if (generic_parameter* p = GetWatched(); p && HasWindow()) SelectByValue(text_to_int(p->GetValueText(), 10));
}

void CMyCombobox::OnChoicesChanged() {
    generic_parameter* p = GetWatched();
    if (!p || !HasWindow()) return;
    // Filling clears the selection, so the value is saved first. If entries with values 3 and 7
    // change places, the one with 7 stays selected; if 7 is gone the first item shows, and the
    // parameter is not written.
    const int kept = SelectedValue();
    Fill(p->GetEnumList());
    SelectByValue(kept);
}

CString CMyCombobox::GetToolTipText() {
    generic_parameter* p = GetWatched();
    return p ? p->GetHint() : CString();
}

CSize CMyCombobox::GetPreferredSize() {
    const CSize c = skin_category(GetSkin(), "control_edit").GetCharSize();
    // With the default 3 characters at 7 pixels each the width is 21.
    return {width_chars_ * c.cx, c.cy + GetSystemMetrics(SM_CYEDGE)};
}

bool CMyCombobox::OnChildNotify(UINT message, WPARAM w, LPARAM, LRESULT*) {
    // The notification code is in the high word; other messages are left to the caller.
    if (message != WM_COMMAND || HIWORD(w) != CBN_SELCHANGE) return false;
    if (generic_parameter* p = GetWatched()) p->SetValueText(int_to_text(SelectedValue()));
    return true;
}

// --- CMyComboBox2 ------------------------------------------------------------

CMyComboBox2::CMyComboBox2() { SetFlags(uint32_t(VF_ACCEPTS_FOCUS) | VF_FILL_CELL_HEIGHT, true); }

CMyComboBox2::~CMyComboBox2() {
    Close();
    list_.Disconnect();
    style_.Disconnect();
}

bool CMyComboBox2::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetControl("List", DT_ENUM, &list_);
        d.output = true;
        return true;
    case 1: d.SetControl("Style", DT_ENUM, &style_, GetFontCategoryList()); return true;
    default: return false;
    }
}

void CMyComboBox2::fill_from_list() {
    const MetaData_enum* m = list_.GetMetaData();
    // Without metadata the list is emptied.
    Fill(m ? m->GetEnumList() : CString());
}

void CMyComboBox2::OnControlChanged(generic_control* c) {
    if (c == &list_ && HasWindow()) SelectByValue(list_.GetValue());
}

void CMyComboBox2::OnControlMetadataChanged(generic_control* c) {
    if (c == &list_ && HasWindow()) fill_from_list();
}

void CMyComboBox2::Open() {
    SkinInfo* skin = GetSkin();
    // The style is read here, when the window is made; without a skin the default font serves.
    std::shared_ptr<CFont> font =
        skin ? skin_category(skin, int(style_.GetValue())).GetFont() : SkinFontInfo::Default().GetFont();
    if (!create_window(std::move(font))) return;
    fill_from_list();
    // Selects the current value in the same way as a reported change, now that the items are
    // there.
    OnControlChanged(&list_);
    SetFlags(VF_TOOL_TIP, true);
    CVisualOb::Open();
    EnableToolTips(true);
}

CSize CMyComboBox2::GetPreferredSize() {
    const CSize c = skin_category(GetSkin(), int(style_.GetValue())).GetCharSize();
    return {width_chars_ * c.cx, c.cy + 4 * GetSystemMetrics(SM_CYEDGE)};
}

bool CMyComboBox2::OnChildNotify(UINT message, WPARAM w, LPARAM, LRESULT*) {
    if (message != WM_COMMAND || HIWORD(w) != CBN_SELCHANGE) return false;
    // Writing the value may move the focus; a pop-up stays while it chooses.
    handler_guard keep(this);
    // The flag is put back as it was, so only the focus changes during this write are ignored.
    const bool closing = close_on_focus_loss_;
    close_on_focus_loss_ = false;
    const HWND h = GetSafeHwnd();
    // The control holds a short, so the entries' values have to fit 16 bits.
    list_.SetValue(short(SelectedValue()));
    // The write can destroy the window, so the focus is taken back only if it is still this one.
    if (qv::gui::still_there(h, this)) CWnd::SetFocus();
    close_on_focus_loss_ = closing;
    return true;
}

void CMyComboBox2::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    activate();
    if (IsDoomed() || !HasWindow()) return;
    CWnd::SetFocus();
    CComboBox::OnLButtonDown(flags, p);
}

void CMyComboBox2::OnKillFocus(CWnd* next) {
    handler_guard keep(this); // deleted below, freed once this returns
    CComboBox::OnKillFocus(next);
    KillFocus();
    // Runs last, after the base classes have handled the loss of focus, because the parent deletes
    // this object here.
    if (close_on_focus_loss_ && !IsDoomed())
        if (CVisualOb* parent = GetParent()) parent->DeleteChild(this);
}
