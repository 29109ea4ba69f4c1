#pragma once
// The base of everything drawn on a panel or in a structure view: a node of
// a tree whose root is a window-backed object of the editor. It has a
// rectangle in its parent's content coordinates (the shown document
// object's rectangle of the view kind, when it shows one), a flag word
// (visual_flags.h), a parent and a tab order. Windowless objects derive
// from CPaintObject, window-backed ones from CWndOb (both in panel/).
//
// What the platform keeps once per process (focus holder, key target,
// capture holder, context-menu target, last click, drag point, tool-tip
// text) is kept per root window here, so two editors never share it.
// UI thread only.

#include "document/it_visual_ob.h"
#include "document/visual_flags.h"
#include "engine/Notifier.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <cstdint>
#include <vector>

class CDC;
class CDocOb;
class CMenu;
class CWnd;
class CWndOb;
class SkinInfo;
class document_services;
class generic_parameter;

class CVisualOb : public Notifiable {
public:
    // What one root window shares among its visuals.
    struct shared_state {
        shared_state();
        ~shared_state();
        shared_state(const shared_state&) = delete;
        shared_state& operator=(const shared_state&) = delete;
        // Forgets every pointer to the object.
        void forget(const CVisualOb* ob);

        CVisualOb* focus = nullptr;
        CVisualOb* key_target = nullptr;
        CVisualOb* capture = nullptr;
        CVisualOb* menu_target = nullptr;
        // The panel whose own items follow a module's in the open menu, and
        // their commands, which go to it rather than to the menu target.
        CVisualOb* menu_panel = nullptr;
        std::vector<int> menu_panel_commands;
        CVisualOb* last_click_object = nullptr; // a double click needs the same object
        uint32_t last_click_ms = 0;
        CPoint drag_point; // window coordinates
        bool menu_pending = false; // a context menu is up and its command not yet come
        CString tool_tip_text;
        uint32_t tool_tip_seen = 0; // the handle of the tip window told last
    };

    // Commands 35300..38300 always climb to the view.
    static constexpr int view_command_first = 35300, view_command_last = 38300;
    // ShowListMenu: the module's program commands, 200 of them.
    static constexpr int list_menu_first_id = 34927, list_menu_max_items = 200;
    static constexpr uint32_t double_click_ms = 200;

    explicit CVisualOb(CDocOb* shown = nullptr);
    CVisualOb(const CVisualOb&) = delete;
    CVisualOb& operator=(const CVisualOb&) = delete;
    // Forgets this object wherever a root remembers it.
    ~CVisualOb() override;

    // --- virtual operations ---------------------------------------------------
    // Codes 8 and 16 of the shown object delete this visual (through the
    // parent), 35 moves it, 51 and 55 raise or lower the children showing
    // the object given.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // Content coordinates are client coordinates plus this offset.
    virtual CPoint GetScrollOffset() { return {}; }
    virtual void Reserved1() {}
    virtual CString GetToolTipText();
    virtual int GetGridSize() { return 1; }
    virtual SkinInfo* GetSkin();
    // The caller deletes the iterator.
    virtual it_visual_ob* CreateChildIterator() { return new it_visual_ob_list_empty; }
    // Where menus are tracked: the root window.
    virtual CWnd* GetOwnerWnd();
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnChar(unsigned, unsigned, unsigned) {}
    // From this object's content coordinates to the screen.
    virtual CPoint ClientToScreen(CPoint p);
    virtual void SetCapture();
    virtual bool AcceptsFocus() { return TestFlags(VF_ACCEPTS_FOCUS); }
    virtual bool AcceptsMouse() { return false; }
    virtual void KillFocus();
    // Moves the child so that at least 8 pixels of it show.
    virtual void BringChildIntoView(CVisualOb* child);
    virtual int GetViewKind();
    // Moves so that the horizontal centre and the top land on the parent's grid.
    virtual void MoveSnapped(int dx, int dy);
    virtual void AcceptDrop(CVisualOb*) {}
    virtual void DropAt(CPoint p);
    // Gives the focus to the nearest object, from the child up, that takes it.
    virtual void OnChildActivated(CVisualOb* child, bool activate);
    virtual void OnChildButtonUp(CVisualOb* child);
    virtual void OnLButtonDown(unsigned flags, int x, int y);
    virtual void OnLButtonUp(unsigned flags, int x, int y);
    // Drags the selection while this object holds the capture.
    virtual void OnMouseMove(unsigned flags, int x, int y);
    virtual void OnLButtonDblClk(unsigned, int, int) {}
    virtual void Invalidate(bool erase) = 0;
    virtual void Draw(CDC* dc) = 0;
    // Before the first sibling of a layer not above this one's.
    virtual void BringToFront();
    // After the last sibling of a layer not below this one's.
    virtual void SendToBack();
    virtual void RaiseWindows();
    virtual void LowerWindows();
    virtual void SetFocus();
    virtual CDocOb* GetDocOb() { return shown_; }
    virtual void SetDocOb(CDocOb* ob) { shown_ = ob; }
    virtual bool Reserved2() { return true; }
    virtual void SetSelected(bool on);
    virtual bool IsSelected();
    virtual void FillContextMenu(CMenu* menu, int x, int y);
    virtual void OnCommand(int id, int x, int y);
    virtual void OnParentMoved(int dx, int dy);
    // Deletes owned children, closes the others, stops listening.
    virtual void Close();
    virtual void Open();
    virtual void SetRect(const CRect& r);
    virtual CRect GetRect();
    virtual CRect GetClientRect() = 0;
    // Higher layers stay in front.
    virtual int GetLayer() { return 100; }
    virtual bool HitTest(CPoint p) { return GetClientRect().PtInRect(p); }
    virtual void InvalidateArea(const CRect&) {}
    virtual CSize GetPreferredSize() { return {10, 10}; }
    virtual void AddChild(CVisualOb* child, bool at_front);
    virtual void RemoveChild(CVisualOb* child);
    virtual void FitToContent(CVisualOb* child);

    // --- what subclasses answer of themselves --------------------------------
    virtual CWndOb* AsWndOb() { return nullptr; }
    enum class panel_role { none, group, view };
    virtual panel_role PanelRole() const { return panel_role::none; }

    // --- non-virtual operations ----------------------------------------------
    void AdoptChild(CVisualOb* child, bool at_front);
    void SetFlags(uint32_t bits, bool on);
    bool TestFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
    uint32_t GetFlags() const { return flags_; }
    void Offset(int dx, int dy);
    // The deepest descendant under the point (client coordinates) that
    // takes the mouse; `hit` tells whether anything below was hit.
    CVisualOb* ChildFromPoint(CPoint p, bool* hit);
    CPoint MapPointTo(CVisualOb* other, CPoint p);
    CWndOb* GetWndOb();
    document_services* GetDocument();
    CVisualOb* FindPanelAncestor();
    CRect GetRectInWindow();
    CPoint GetChildrenExtent();
    CVisualOb* GetCapture();
    void ReleaseCapture();
    void DeleteOwnedChildren();
    void ShowListMenu(int x, int y, generic_parameter* parameter);
    // Close, RemoveChild, delete; an object inside one of its own handlers
    // goes when the handler returns.
    void DeleteChild(CVisualOb* child);
    // Tail to head, open children whose rect the clip box shows.
    void PaintChildren(CDC* dc);
    // The clip box in the system window colour.
    void FillBackBuffer(CDC* dc);
    // Tab (forward) and Shift+Tab through the tab order, see the Tab key.
    void MoveFocusInTabOrder(bool forward);
    // The group focus hook: the child with the smallest tab order (the
    // largest backward) takes the focus; false when there is none.
    bool FocusChildInTabOrder(bool backward);

    CVisualOb* GetParent() const { return parent_; }
    // Deleted by a notice inside one of its handlers: goes when it returns.
    bool IsDoomed() const { return doomed_; }
    int GetTabOrder() const { return tab_order_; }
    void SetTabOrder(int order) { tab_order_ = order; }
    bool IsOpen() const { return TestFlags(VF_OPEN); }
    // The state of this object's root window.
    shared_state& State();
    CVisualOb* GetFocusHolder() { return State().focus; }
    void SetKeyTarget(CVisualOb* target) { State().key_target = target; }
    CPoint GetDragPoint() { return State().drag_point; }
    void SetDragPoint(CPoint p) { State().drag_point = p; }

    // Keeps the object alive while one of its handlers runs.
    class handler_guard {
    public:
        explicit handler_guard(CVisualOb* ob) : ob_(ob) { ++ob_->busy_; }
        ~handler_guard();
        handler_guard(const handler_guard&) = delete;
        handler_guard& operator=(const handler_guard&) = delete;

    private:
        CVisualOb* ob_;
    };

protected:
    // The root's own state, kept by root windows; others answer null.
    virtual shared_state* OwnState() { return nullptr; }
    // What the code here asks of a window ancestor (CWndOb answers).
    virtual void window_pending_scroll(CPoint) {}
    virtual void window_take_focus() {}
    // The nearest ancestor (not this object) that is a window's.
    CVisualOb* window_ancestor();
    CRect& own_rect() { return rect_; }

private:
    void dispose(CVisualOb* child);

    CRect rect_;
    CDocOb* shown_;
    uint32_t flags_ = 0;
    CVisualOb* parent_ = nullptr;
    int tab_order_ = -1;
    int busy_ = 0;
    bool doomed_ = false;
};
