#pragma once
// The window-backed widget of an object that draws its own face: a child
// window (id 11, black background) whose painting and input go to the
// owner. UI thread only.

#include "document/hasOwnerDrawn.h"
#include "framework/gui/CWnd.h"
#include "panel/CWndOb.h"

class CMyOwnerDrawn : public CWnd, public CWndOb, public owner_drawn_widget {
public:
    static constexpr UINT control_id = 11;

    CMyOwnerDrawn(hasOwnerDrawn* owner, bool ask_view);
    // Closing destroys the window.
    ~CMyOwnerDrawn() override;

    // Code 28 repaints the window.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void FillContextMenu(CMenu* menu, int x, int y) override;
    // Found under the pointer, so that a right click reaches its owner's menu.
    bool AcceptsMouse() override { return true; }
    void Close() override;
    // Makes the window inside the nearest window ancestor's.
    void Open() override;
    CSize GetPreferredSize() override { return preferred_size(GetViewKind()); }
    CVisualOb* GetParent() const { return CWndOb::GetParent(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
};
