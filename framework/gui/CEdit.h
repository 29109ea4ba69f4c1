#pragma once
// The edit box: one line that scrolls sideways to keep the caret in view, or
// several (ES_MULTILINE) that scroll both ways, where Enter breaks the line.
// A caret that blinks on the layer's clock while focused; selection by
// Shift with the arrows, Home and End, by dragging the mouse and select-all
// (Ctrl+A); Backspace, Delete, and copy, cut and paste (Ctrl+C, X, V)
// through the layer's clipboard. Read-only boxes (ES_READONLY) take no
// typing but still select and copy. Every change of the text, typed or set,
// tells the parent EN_CHANGE; focus changes tell EN_SETFOCUS and
// EN_KILLFOCUS. Texts are UTF-8 of any length; positions (GetSel, SetSel)
// are byte offsets. Subclasses call the handlers here for the default
// handling. UI thread only.

#include "framework/gui/control_constants.h"
#include "framework/gui/edit_text.h"

class CEdit : public CWnd {
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    void SetSel(int start, int end, bool no_scroll = false); // (0, -1) all; start -1: none
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const char* text, bool can_undo = false);
    void SetReadOnly(bool read_only = true);
    bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
    void SetMargins(int left, int right);
    int GetLeftMargin() const { return left_margin_; }
    int GetRightMargin() const { return right_margin_; }
    bool GetModify() const { return modified_; }
    void SetModify(bool modified = true) { modified_ = modified; }
    int GetLineCount() const { return int(model_.lines().size()); }
    void Copy();
    void Cut();
    void Paste();
    void Clear();
    // Scrolls so that the caret shows.
    void ScrollCaret();
    // Whether the caret shows now (it blinks while focused).
    bool caret_shown() const { return caret_on_; }

    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT kind, int cx, int cy) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnCaptureChanged(CWnd* next) override;
    void OnEnable(bool) override { Invalidate(); }
    UINT OnGetDlgCode() override;

private:
    friend class CSpinButtonCtrl;
    void store_text();
    bool multi_line() const { return (GetStyle() & ES_MULTILINE) != 0; }
    int line_height() const;
    CRect text_area() const; // the client less the margins
    int width_of(std::string_view text) const;
    int position_at(CPoint client) const;
    // After a change of the text: typed (the modified mark is set) or not.
    void changed(bool by_user);
    void insert(std::string_view s);
    void caret_moved();
    void restart_caret();
    bool editable() const { return !IsReadOnly() && IsWindowEnabled(); }

    qv::gui::edit_text model_;
    int left_margin_ = 1, right_margin_ = 1;
    CPoint scroll_; // pixels of the text scrolled out at the left and the top
    bool modified_ = false;
    bool caret_on_ = false;
    bool dragging_ = false;
    int desired_x_ = -1; // kept by up and down in several lines
    HWND up_down_ = 0; // a spin control whose buddy this is: it takes the arrows
};
