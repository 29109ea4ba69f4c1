#pragma once
// The push button: pressed by the left button (released over it) or the
// space bar, it tells its parent BN_CLICKED. BS_OWNERDRAW buttons ask their
// parent to draw them with WM_DRAWITEM, which reaches DrawItem when it is
// reflected back. Drawn in the system colours with its font; a focused
// button shows a dotted frame, a disabled one grey text. Subclasses call
// the handlers here for the default handling. UI thread only.

#include "framework/gui/control_constants.h"

class CButton : public CWnd {
public:
    bool Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // BST_PUSHED while held down, BST_FOCUS while focused.
    UINT GetState() const;
    void SetState(bool pushed);
    UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
    void SetButtonStyle(UINT style, bool redraw = true);
    // Owner-drawn buttons draw here; nothing by default.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void OnCaptureChanged(CWnd* next) override;
    void OnEnable(bool enable) override;
    UINT OnGetDlgCode() override;
    bool OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    bool OnEraseBkgnd(CDC*) override { return true; }

private:
    void set_pushed(bool pushed);
    void click();

    bool pushed_ = false;
    bool mouse_down_ = false; // the left button went down on the button
    bool space_down_ = false;
};
