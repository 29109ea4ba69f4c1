#pragma once
// The editor's root view: a child window of the host's window that the top
// module fills with its panel, draws through the shared tile, and routes
// mouse, keys, tool tips, the context menu and its commands into the
// panel's visual objects. Commands chosen in a panel menu go through the
// application's undo front. UI thread only.

#include "document/CDocOb.h"
#include "framework/gui/CWnd.h"
#include "shell/CCorvaluneViewBase.h"

class UndoManager;

class CCorvaluneViewVST : public CWnd, public CCorvaluneViewBase {
public:
    // The commands of panel menus the view delivers: the document objects'
    // (34909..34912, 34915..34924, 34926) and a module's programs
    // (34927..35127).
    static bool IsPanelCommand(int id);

    explicit CCorvaluneViewVST(UndoManager* undo = nullptr);
    ~CCorvaluneViewVST() override;

    CWnd* GetOwnerWnd() override { return this; }
    int GetViewKind() override { return VIEW_PANEL; }
    // The window inside the host's window, as big as the view's rectangle;
    // the child gets the same rectangle; then the visual objects open. The
    // window is not made (IsOpen stays false) when the layer refuses it.
    void Open() override;
    // The child first, then the window.
    void SetRect(const CRect& r) override;
    CSize GetPreferredSize() override;
    void AddChild(CVisualOb* child, bool at_front) override;

    bool HasWindow() const { return GetSafeHwnd() != 0; }
    // Something of the panel takes keys: a key target, or a window of the
    // panel's own (an edit box) with the keyboard focus.
    bool TakesKeys();

    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnLButtonDown(UINT flags, CPoint p) override { RouteLButtonDown(flags, p); }
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override { RouteMouseMove(flags, p); }
    void OnCaptureChanged(CWnd* next) override;
    void OnContextMenu(CWnd* wnd, CPoint screen) override;
    INT_PTR OnToolHitTest(CPoint p, TOOLINFO* info) const override;
    bool OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
    bool OnCommand(WPARAM w, LPARAM l) override;

private:
    void on_panel_command(int id);
    // Keys to the focus holder unless that is this view, which takes them
    // itself; characters only to another focus holder.
    void route_key(UINT message, unsigned key, unsigned repeat, unsigned flags);

    UndoManager* undo_;
};
