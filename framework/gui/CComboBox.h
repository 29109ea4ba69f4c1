#pragma once
// The drop-down list (CBS_DROPDOWNLIST): a field showing the selected item
// and a button that drops a list of the items down in a popup window of the
// display. The height the box is made or moved with holds the list: the
// window itself keeps the field's height and the list gets the rest (at
// least one item). Items are UTF-8 texts with an item datum each, sorted
// with CBS_SORT. Closed, the arrow keys, Home, End and the pages change the
// selection, and a letter selects the next item it begins; F4 and Alt with
// the arrows open the list. Open, the pointer and the keys choose in the
// list; a click outside or Escape closes it, choosing nothing. A choice by
// the user tells the parent CBN_SELCHANGE; programmatic changes tell
// nothing. The parent also hears CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK,
// CBN_SELENDCANCEL, CBN_SETFOCUS and CBN_KILLFOCUS. UI thread only.

#include "framework/gui/control_constants.h"

#include <vector>

namespace qv::gui {
class combo_list;
}

class CComboBox : public CWnd {
public:
    CComboBox();
    ~CComboBox() override;

    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    int GetCount() const { return int(items_.size()); }
    // The index given to the text, or CB_ERR.
    int AddString(const char* text);
    int InsertString(int index, const char* text); // -1: at the end
    int DeleteString(int index); // answers the items left, or CB_ERR
    void ResetContent();
    int GetLBText(int index, CString& text) const; // its length, or CB_ERR
    int GetLBTextLen(int index) const;
    int FindStringExact(int after, const char* text) const; // from after + 1; CB_ERR when none
    int SetItemData(int index, uintptr_t data);
    uintptr_t GetItemData(int index) const; // uintptr_t(CB_ERR) for no such item
    int GetCurSel() const { return sel_; }
    int SetCurSel(int index); // -1 clears; answers the index or CB_ERR
    void ShowDropDown(bool show = true);
    bool GetDroppedState() const;
    // The list's screen rectangle as it would drop now.
    void GetDroppedControlRect(CRect* r) const;
    int GetItemHeight() const;
    // The list's height, the field's not counted.
    int dropped_height() const { return drop_height_; }

    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnEnable(bool) override { Invalidate(false); }
    void OnSize(UINT kind, int cx, int cy) override;
    void OnDestroy() override;
    UINT OnGetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

private:
    friend class qv::gui::combo_list;
    struct item {
        CString text;
        uintptr_t data = 0;
    };
    int field_height() const;
    CRect button_rect() const;
    // The user chose (keys, or the list): CBN_SELCHANGE when it changed.
    void choose(int index);
    // From the list as it closes: chosen (an item, or -1 for none) or not.
    void list_closed(bool chosen, int index);
    void show_text();

    std::vector<item> items_;
    int sel_ = -1;
    int drop_height_ = 0;
    bool sizing_ = false;
    HWND list_ = 0;
};
