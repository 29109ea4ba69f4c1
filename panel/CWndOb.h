#pragma once
// The visual part of an object that owns a window: always a second base of
// a window class (CWnd), the two reaching each other by cross-cast. It
// paints its windowless descendants through one 128 x 128 tile shared by
// every window of the thread, and routes the window's mouse, keyboard,
// tool-tip and context-menu messages into the tree (CVisualWnd forwards
// them). A root CWndOb keeps the shared state of its tree. UI thread only.

#include "document/CVisualOb.h"

#include "framework/gui/CWnd.h"

class CMenu;
struct NMTTDISPINFO;
struct TOOLINFO;
class CBitmap;

class CWndOb : public CVisualOb {
public:
    static constexpr int tile_size = 128;

    // Makes the shared tile when it is the first of its thread.
    CWndOb();
    // Frees the tile when it is the last.
    ~CWndOb() override;

    CPoint GetScrollOffset() override { return {}; }
    CWnd* GetOwnerWnd() override;
    CPoint ClientToScreen(CPoint p) override;
    void SetCapture() override;
    void KillFocus() override;
    void Invalidate(bool erase) override;
    void Draw(CDC*) override {}
    void RaiseWindows() override;
    void LowerWindows() override;
    void SetFocus() override;
    void OnParentMoved(int dx, int dy) override;
    void Close() override;
    void SetRect(const CRect& r) override;
    CRect GetClientRect() override;
    void InvalidateArea(const CRect& r) override;
    CWndOb* AsWndOb() override { return this; }

    // A hook of the dragging code: the scroll it applied.
    virtual CPoint ApplyPendingScroll(CPoint) { return {}; }

    // The window part; null before it is made or after it is gone.
    CWnd* GetWnd();

    // --- the window's messages (client coordinates) -------------------------
    void PaintBuffered(CDC* paint_dc);
    void RouteLButtonDown(unsigned flags, CPoint p);
    void RouteLButtonUp(unsigned flags, CPoint p);
    void RouteMouseMove(unsigned flags, CPoint p);
    void RouteKeyDown(unsigned key, unsigned repeat, unsigned flags);
    void RouteKeyUp(unsigned key, unsigned repeat, unsigned flags);
    void RouteChar(unsigned key, unsigned repeat, unsigned flags);
    void OnCaptureLost();
    void ShowContextMenu(CPoint client, CPoint screen);
    // A command chosen in a popup menu: to the context-menu target, with the
    // drag point mapped to it.
    void RouteMenuCommand(int id);
    // Who a command of the open context menu goes to: the panel for the
    // panel's own items that follow a module's, else the menu target.
    CVisualOb* MenuCommandTarget(int id);
    INT_PTR ToolHitTest(CPoint p, TOOLINFO* info);
    // False declines the request.
    bool OnToolTipNeedText(NMTTDISPINFO* info);

    // The shared tile and the number of living CWndObs of this thread.
    static CBitmap* SharedTile();
    static int LivingCount();

protected:
    shared_state* OwnState() override { return &state_; }
    // Moves and sizes the window to GetRect (SetRect's second half).
    void place_window();
    void window_pending_scroll(CPoint p) override { ApplyPendingScroll(p); }
    void window_take_focus() override;

private:
    bool has_window();
    // A child's point from a client point of this window.
    CPoint to_child(CVisualOb* child, CPoint client);
    CVisualOb* child_at(CPoint client);
    // After a module's items, the items of the panel it lies on.
    void add_panel_items(CMenu& menu, CPoint client);

    shared_state state_;
};
