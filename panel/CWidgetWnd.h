#pragma once
// The part every window widget shares: a control of the window layer
// joined with its visual object. The window is a child of the nearest
// window ancestor's, made when the widget opens; Tab and Enter move the
// focus through the panel; a tool tip shows the widget's text when its
// flag 0x4000 is set. Names both bases define are answered here for the
// visual side. UI thread only.

#include "framework/gui/CToolTipCtrl.h"
#include "panel/CWndOb.h"

template <class Ctrl> class CWidgetWnd : public Ctrl, public CWndOb {
public:
    CVisualOb* GetParent() const { return CWndOb::GetParent(); }
    CRect GetClientRect() override { return CWndOb::GetClientRect(); }
    void Invalidate(bool erase) override { CWndOb::Invalidate(erase); }
    void SetFocus() override { CWndOb::SetFocus(); }
    void SetCapture() override { CWndOb::SetCapture(); }
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override { Ctrl::OnKeyDown(key, repeat, flags); }
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override { Ctrl::OnKeyUp(key, repeat, flags); }
    void OnChar(unsigned key, unsigned repeat, unsigned flags) override {
        if (!move_focus_on(key)) Ctrl::OnChar(key, repeat, flags);
    }
    bool HasWindow() const { return Ctrl::GetSafeHwnd() != 0; }

protected:
    // The window the control is made in, and the widget's rect there.
    CWnd* parent_window() {
        CWndOb* w = GetWndOb();
        return w ? w->GetWnd() : nullptr;
    }
    // Tab (Shift+Tab backward) and Enter go to the next widget in the tab
    // order; true when the key was one of them.
    bool move_focus_on(unsigned key) {
        if (key == VK_TAB) MoveFocusInTabOrder(GetKeyState(VK_SHIFT) >= 0);
        else if (key == VK_RETURN) MoveFocusInTabOrder(true);
        else return false;
        return true;
    }
    // The parent gives the focus to whatever the press activates.
    void activate() {
        if (CVisualOb* p = GetParent()) p->OnChildActivated(this, true);
    }
    // The visual focus only: the window has it already.
    void take_visual_focus() { CVisualOb::SetFocus(); }

    INT_PTR OnToolHitTest(CPoint, TOOLINFO* info) const override {
        if (!TestFlags(VF_TOOL_TIP)) return -1;
        info->uFlags = TTF_NOTBUTTON | TTF_ALWAYSTIP;
        info->hwnd = Ctrl::GetSafeHwnd();
        Ctrl::GetClientRect(&info->rect);
        info->uId = UINT_PTR(-2);
        info->lpszText = LPSTR_TEXTCALLBACK;
        return INT_PTR(this);
    }
    bool OnNotify(WPARAM, LPARAM l, LRESULT*) override {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        if (!hdr || hdr->code != TTN_NEEDTEXT) return false;
        tip_ = GetToolTipText();
        reinterpret_cast<NMTTDISPINFO*>(l)->lpszText = tip_.c_str();
        return true;
    }

private:
    CString tip_;
};
