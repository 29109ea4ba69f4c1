#pragma once
// A modeless dialog: a top-level window of the layer that holds controls.
// It never runs a loop of its own: CreateModeless opens it and returns, and
// the host's pump drives it like every other window. Tab and Shift+Tab move
// the focus through the children with WS_TABSTOP in the order they were
// made; Enter clicks the default push button (BS_DEFPUSHBUTTON), or moves
// the focus on like Tab when there is none, unless the focused control
// wants every key (DLGC_WANTALLKEYS: a multi-line edit box takes Enter);
// DLGC_WANTTAB keeps Tab for the control. Escape and closing the
// window mean IDCANCEL. IDOK and IDCANCEL commands reach OnOK and OnCancel,
// which destroy the dialog by default. UI thread only.

#include "framework/gui/control_constants.h"

#include <vector>

class CDialog : public CWnd {
public:
    // A captioned popup with that client area (screen coordinates), owned
    // by the owner window when there is one: it goes with its owner. Makes
    // the controls in OnInitDialog, then focuses the first tab stop when
    // OnInitDialog answers true. False, with nothing open, when the window
    // cannot be made or OnInitDialog answers false after destroying it.
    bool CreateModeless(const char* caption, const CRect& client, CWnd* owner,
                        DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);

    // The focus to the next (previous) tab stop, wrapping around.
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    // Items' texts as plain decimals ("%d"); GetDlgItemInt answers 0 and
    // sets ok false for a text that is not a whole number.
    void SetDlgItemText(int id, const char* text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, int value);
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    // The item's whole number when it lies from lo to hi; else the message
    // "Please enter an integer between LO and HI." (to the message sink),
    // the focus to the item with its text selected, and false.
    bool GetDlgItemIntInRange(int id, int lo, int hi, int& value);

    bool PreTranslateMessage(MSG* msg) override;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { DestroyWindow(); }
    virtual void OnCancel() { DestroyWindow(); }
    bool OnCommand(WPARAM w, LPARAM l) override;
    void OnClose() override { OnCancel(); }
    bool OnEraseBkgnd(CDC* dc) override;

private:
    std::vector<CWnd*> tab_stops() const;
    CWnd* default_button() const;
    void move_focus(int direction);
};
