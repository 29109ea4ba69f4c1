#pragma once
// A window whose messages go to its CWndOb handlers: painting through the
// shared tile, mouse, keys and characters, capture loss, the context menu,
// tool tips and the commands of popup menus. The editor's root view and
// the window widgets build on it. Tool tips are enabled: the layer relays
// every mouse message of the window to its tool tip. UI thread only.

#include "panel/CWndOb.h"

#include "framework/gui/CWnd.h"

class CVisualWnd : public CWnd, public CWndOb {
public:
    // The view kind a root answers (128 the panel).
    explicit CVisualWnd(int view_kind = 128) : view_kind_(view_kind) {}
    // Closes (which destroys the window) first.
    ~CVisualWnd() override;

    // A child window of the parent's window (rect in its client
    // coordinates), or a root embedded in a native window.
    bool CreateIn(CWnd* parent, const CRect& rect, DWORD style = WS_CHILD | WS_VISIBLE);
    bool CreateIn(native_window parent, const CRect& rect, DWORD style = WS_CHILD | WS_VISIBLE);

    int GetViewKind() override { return GetParent() ? CWndOb::GetViewKind() : view_kind_; }
    CVisualOb* GetParent() const { return CWndOb::GetParent(); }

    // Keys and characters are routed here: the window's OnKeyDown, OnKeyUp
    // and OnChar have the visual object's signatures, and an override would
    // take both.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

protected:
    int OnCreate(CREATESTRUCT*) override;
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnLButtonDown(UINT flags, CPoint p) override { RouteLButtonDown(flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override { RouteLButtonUp(flags, p); }
    void OnMouseMove(UINT flags, CPoint p) override { RouteMouseMove(flags, p); }
    void OnCaptureChanged(CWnd* next) override;
    void OnContextMenu(CWnd* wnd, CPoint screen) override;
    INT_PTR OnToolHitTest(CPoint p, TOOLINFO* info) const override;
    bool OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
    bool OnCommand(WPARAM w, LPARAM l) override;

private:
    int view_kind_;
};
