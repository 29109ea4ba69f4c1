/*
 * Joins a node of the visual tree to the window that the same object is, found by cross-cast.
 * Window messages arrive in client coordinates, are matched to a child, mapped to its own
 * coordinates and handed to its handler. Geometry, focus and capture requests go the other way, to
 * the window when there is one. Capture, focus, menu targets and tool-tip text live in the state
 * that State() answers, so separate messages can find the same object. ShowContextMenu must run
 * before RouteMenuCommand, which reads the targets and the click point it stored.
 */
#include "panel/CWndOb.h"

#include "framework/gui/CMenu.h"
#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/gdi_constants.h"

#include <algorithm>
#include <memory>

namespace {

// One tile and palette for every window of the thread, alive while any
// CWndOb is.
struct shared_tile {
    std::unique_ptr<CBitmap> tile;
    std::unique_ptr<CPalette> palette;
    int living = 0;
};

shared_tile& tile_of_thread() {
    thread_local shared_tile t;
    return t;
}

// Rounds down to a multiple of 4, for negative values too: 7 gives 4 and -5 gives -8.
int floor4(int v) { return v >= 0 ? v & ~3 : -((-v + 3) & ~3); }

} // namespace

CWndOb::CWndOb() {
    shared_tile& t = tile_of_thread();
    // Only the step from 0 to 1 makes the tile and palette. If the tile cannot be made it stays
    // null, and PaintBuffered then returns without painting.
    if (t.living++ > 0) return;
    t.tile = std::make_unique<CBitmap>();
    if (!t.tile->CreateSection(tile_size, tile_size, qv::gui::dib_rows::bottom_up)) t.tile.reset();
    t.palette = std::make_unique<CPalette>();
    if (!t.palette->CreateHalftonePalette(nullptr)) t.palette.reset();
}

CWndOb::~CWndOb() {
    shared_tile& t = tile_of_thread();
    if (--t.living > 0) return;
    t.tile.reset();
    t.palette.reset();
}

CBitmap* CWndOb::SharedTile() { return tile_of_thread().tile.get(); }
int CWndOb::LivingCount() { return tile_of_thread().living; }

// The cast depends on the complete object: while the constructor or destructor of CWndOb itself
// runs, it answers null.
CWnd* CWndOb::GetWnd() { return dynamic_cast<CWnd*>(this); }

bool CWndOb::has_window() {
    CWnd* w = GetWnd();
    return w && w->GetSafeHwnd();
}

CWnd* CWndOb::GetOwnerWnd() { return GetParent() ? CVisualOb::GetOwnerWnd() : GetWnd(); }

CPoint CWndOb::ClientToScreen(CPoint p) {
    if (!has_window()) return CVisualOb::ClientToScreen(p);
    CPoint origin;
    GetWnd()->ClientToScreen(&origin);
    // The window's client origin on the screen, less the scroll, plus the point: origin (100, 50),
    // scroll (0, 20) and p (5, 30) give (105, 60).
    return origin - GetScrollOffset() + p;
}

void CWndOb::SetCapture() {
    // Taking the capture can notify the window that loses it. The new holder is recorded
    // afterwards, so an OnCaptureLost run from that notice still finds the former one.
    if (has_window()) GetWnd()->SetCapture();
    State().capture = this;
}

void CWndOb::KillFocus() { CVisualOb::KillFocus(); }

void CWndOb::Invalidate(bool erase) {
    if (has_window()) GetWnd()->Invalidate(erase);
}

void CWndOb::RaiseWindows() {
    if (has_window()) GetWnd()->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CWndOb::LowerWindows() {
    if (has_window())
        GetWnd()->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CWndOb::SetFocus() {
    CVisualOb::SetFocus();
    window_take_focus();
}

void CWndOb::window_take_focus() {
    if (has_window() && CWnd::GetFocus() != GetWnd()) GetWnd()->SetFocus();
}

void CWndOb::OnParentMoved(int dx, int dy) {
    if (!has_window()) return;
    CWnd* w = GetWnd();
    CRect r;
    w->GetWindowRect(&r);
    // GetWindowRect answers screen coordinates, but a child window is placed in its parent's
    // client coordinates. Without a parent the screen coordinates are already right.
    if (CWnd* parent = w->GetParent()) parent->ScreenToClient(&r);
    w->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CWndOb::Close() {
    // The tree part closes while the window still exists; whether there is a window left to
    // destroy is asked only afterwards.
    CVisualOb::Close();
    if (has_window()) GetWnd()->DestroyWindow();
}

void CWndOb::SetRect(const CRect& r) {
    CVisualOb::SetRect(r);
    place_window();
}

void CWndOb::place_window() {
    if (!has_window()) return;
    CRect w = GetRectInWindow();
    // Grows the wanted client area to the outer rectangle, which is what SetWindowPos expects.
    GetWnd()->CalcWindowRect(&w);
    GetWnd()->SetWindowPos(nullptr, w.left, w.top, w.Width(), w.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (TestFlags(VF_REPAINT_WINDOW_ON_MOVE)) GetWnd()->Invalidate(true);
}

CRect CWndOb::GetClientRect() {
    CRect r;
    if (has_window()) GetWnd()->GetClientRect(&r);
    else r = CRect(CPoint(), GetRect().Size());
    return r;
}

void CWndOb::InvalidateArea(const CRect& r) {
    if (!IsOpen() || !has_window()) return;
    CRect in_client = r;
    // Callers give content coordinates and the window wants client ones: with a scroll of (0, 40),
    // a top of 50 becomes 10.
    in_client.OffsetRect(CPoint() - GetScrollOffset());
    GetWnd()->InvalidateRect(&in_client, false);
}

// Walks the clip box in tile steps, draws the children into the tile for each step and copies it
// out. A clip box from 6 to 200 across takes tiles at 4 and 132, 128 and 68 wide.
void CWndOb::PaintBuffered(CDC* paint_dc) {
    shared_tile& t = tile_of_thread();
    if (!t.tile) return;
    CPalette* old_palette = nullptr;
    const bool use_palette = t.palette && paint_dc->GetDeviceCaps(BITSPIXEL) < 16;
    if (use_palette) {
        old_palette = paint_dc->SelectPalette(t.palette.get(), false);
        paint_dc->RealizePalette();
    }
    CRect clip;
    paint_dc->GetClipBox(&clip);
    CDC mem;
    if (mem.CreateCompatibleDC(paint_dc)) {
        mem.SelectObject(t.tile.get());
        for (int y = floor4(clip.top); y < clip.bottom; y += tile_size)
            for (int x = floor4(clip.left); x < clip.right; x += tile_size) {
                const int w = std::min(tile_size, clip.right - x), h = std::min(tile_size, clip.bottom - y);
                // Lets the children draw in window coordinates while the tile holds just this
                // part: with x at 132, a pixel at 140 lands in tile column 8.
                const CPoint origin = mem.OffsetViewportOrg(-x, -y);
                // IntersectClipRect can only shrink the region, so the one left by the previous
                // tile has to go first.
                mem.SelectClipRgn(nullptr);
                // The strip that floor4 adds before the clip box is not drawn. It is copied below,
                // but lies outside the clip of the paint DC.
                mem.IntersectClipRect(std::max(x, clip.left), std::max(y, clip.top), x + w, y + h);
                PaintChildren(&mem);
                paint_dc->BitBlt(x, y, w, h, &mem, x, y, SRCCOPY);
                // Without this the offsets of successive tiles would add up.
                mem.SetViewportOrg(origin);
            }
        mem.SelectObject(static_cast<CBitmap*>(nullptr));
    }
    if (use_palette) paint_dc->SelectPalette(old_palette, false);
}

CVisualOb* CWndOb::child_at(CPoint client) {
    bool hit = false;
    return ChildFromPoint(client, &hit);
}

CPoint CWndOb::to_child(CVisualOb* child, CPoint client) {
    // Adding this window's scroll turns the client point into a content point; taking off the
    // child's scroll makes the mapped point a client point of the child.
    return MapPointTo(child, client + GetScrollOffset()) - child->GetScrollOffset();
}

void CWndOb::RouteLButtonDown(unsigned flags, CPoint p) {
    CVisualOb* c = child_at(p);
    if (!c) return;
    handler_guard keep(c);
    const CPoint q = to_child(c, p);
    c->OnLButtonDown(flags, q.x, q.y);
}

void CWndOb::RouteLButtonUp(unsigned flags, CPoint p) {
    // The capture holder comes before the child under the pointer, so a drag that ends outside its
    // object still ends there. The mapped point may then be negative.
    CVisualOb* c = State().capture;
    if (!c) c = child_at(p);
    if (!c) return;
    handler_guard keep(c);
    const CPoint q = to_child(c, p);
    c->OnLButtonUp(flags, q.x, q.y);
}

void CWndOb::RouteMouseMove(unsigned flags, CPoint p) {
    CVisualOb* c = State().capture;
    if (!c) c = child_at(p);
    if (!c) return;
    handler_guard keep(c);
    const CPoint q = to_child(c, p);
    c->OnMouseMove(flags, q.x, q.y);
}

void CWndOb::RouteKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* f = State().focus;
    // Without a focused object the key goes to this object itself.
    CVisualOb* target = f ? f : this;
    handler_guard keep(target);
    target->OnKeyDown(key, repeat, flags);
}

void CWndOb::RouteKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* f = State().focus;
    CVisualOb* target = f ? f : this;
    handler_guard keep(target);
    target->OnKeyUp(key, repeat, flags);
}

void CWndOb::RouteChar(unsigned key, unsigned repeat, unsigned flags) {
    CVisualOb* f = State().focus;
    CVisualOb* target = f ? f : this;
    handler_guard keep(target);
    target->OnChar(key, repeat, flags);
}

// Ends a drag whose real button-up may never arrive: the holder gets a release with no flags at
// (0, 0).
void CWndOb::OnCaptureLost() {
    CVisualOb* h = State().capture;
    if (!h) return;
    handler_guard keep(h);
    h->OnLButtonUp(0, 0, 0);
}

void CWndOb::ShowContextMenu(CPoint client, CPoint screen) {
    shared_state& s = State();
    s.drag_point = client;
    // Forgets the panel items of the previous menu, so that their ids cannot steer a command of
    // this one.
    s.menu_panel = nullptr;
    s.menu_panel_commands.clear();
    CVisualOb* target = child_at(client);
    if (!target) return;
    s.menu_target = target;
    CMenu menu;
    {
        handler_guard keep(target);
        if (CVisualOb* parent = target->GetParent()) parent->OnChildActivated(target, true);
        // Activation and filling run handlers that may close the target, so it is asked after
        // each, while the guard still holds it.
        if (target->IsDoomed()) return;
        menu.CreatePopupMenu();
        const CPoint q = to_child(target, client);
        target->FillContextMenu(&menu, q.x, q.y);
        if (target->IsDoomed()) return;
    }
    add_panel_items(menu, client);
    s.menu_pending = menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, GetOwnerWnd());
}

void CWndOb::add_panel_items(CMenu& menu, CPoint client) {
    shared_state& s = State();
    CVisualOb* owner = s.menu_target;
    // A view fills the menu as the target already; going on would look for another view above it.
    if (!owner || owner->PanelRole() == panel_role::view) return;
    CVisualOb* panel = owner->GetParent();
    while (panel && panel->PanelRole() != panel_role::view) panel = panel->GetParent();
    if (!panel) return;
    // The panel fills a menu of its own, which shows exactly which ids came from it before they
    // are appended.
    CMenu own;
    own.CreatePopupMenu();
    {
        handler_guard keep(panel);
        const CPoint q = to_child(panel, client);
        panel->FillContextMenu(&own, q.x, q.y);
    }
    // The module's items stay the menu's; the panel's commands go back to it.
    s.menu_target = owner;
    if (own.items().empty()) return;
    if (menu.GetMenuItemCount() > 0) menu.AppendMenu(MF_SEPARATOR);
    for (const CMenu::item& i : own.items()) {
        menu.AppendMenu(i.flags, i.id, i.text.c_str());
        // Separators carry no command and are not recorded.
        if (!(i.flags & MF_SEPARATOR)) s.menu_panel_commands.push_back(int(i.id));
    }
    s.menu_panel = panel;
}

CVisualOb* CWndOb::MenuCommandTarget(int id) {
    shared_state& s = State();
    const auto& own = s.menu_panel_commands;
    // An id recorded for the panel goes to the panel even if the module used the same one.
    if (s.menu_panel && std::find(own.begin(), own.end(), id) != own.end()) return s.menu_panel;
    return s.menu_target;
}

void CWndOb::RouteMenuCommand(int id) {
    shared_state& s = State();
    CVisualOb* t = MenuCommandTarget(id);
    if (!t) return;
    handler_guard keep(t);
    // Mapped afresh from the click point, since the panel and the module have different origins.
    const CPoint q = to_child(t, s.drag_point);
    t->OnCommand(id, q.x, q.y);
}

INT_PTR CWndOb::ToolHitTest(CPoint p, TOOLINFO* info) {
    CVisualOb* c = child_at(p);
    if (!c || !c->TestFlags(VF_TOOL_TIP)) return -1;
    CRect r = c->GetClientRect();
    // Brings the child's client rectangle into this window's client coordinates, to compare it
    // with p.
    r.OffsetRect(c->MapPointTo(this, CPoint()) - GetScrollOffset());
    if (!r.PtInRect(p)) return -1;
    info->uFlags = TTF_NOTBUTTON | TTF_ALWAYSTIP;
    CWndOb* w = c->AsWndOb();
    // A child with a window of its own gets the tip on that window, in its coordinates; a
    // windowless one uses this window and the mapped rectangle.
    if (w && w != this && w->has_window()) {
        info->hwnd = w->GetWnd()->GetSafeHwnd();
        info->rect = w->GetClientRect();
    } else {
        info->hwnd = GetWnd() ? GetWnd()->GetSafeHwnd() : 0;
        info->rect = r;
    }
    info->uId = UINT_PTR(-2);
    info->lpszText = LPSTR_TEXTCALLBACK;
    // The object's address serves as the hit code, so two living children never share one.
    return INT_PTR(c);
}

bool CWndOb::OnToolTipNeedText(NMTTDISPINFO* info) {
    if (!has_window()) return false;
    CPoint p;
    if (!GetCursorPos(&p)) return false;
    GetWnd()->ScreenToClient(&p);
    if (!GetClientRect().PtInRect(p)) return false;
    shared_state& s = State();
    CVisualOb* c = child_at(p);
    if (!c || !c->TestFlags(VF_TOOL_TIP)) {
        // An empty text still answers the request; returning false would decline it.
        info->lpszText = "";
        return true;
    }
    // The width is set when the tool-tip window differs from the last one seen, not at each
    // request.
    if (info->hdr.hwndFrom != s.tool_tip_seen) {
        if (auto* tip = dynamic_cast<CToolTipCtrl*>(CWnd::FromHandle(info->hdr.hwndFrom))) tip->SetMaxTipWidth(128);
        s.tool_tip_seen = info->hdr.hwndFrom;
    }
    // The tip receives only a pointer, so the text is kept in the shared state beyond this call.
    s.tool_tip_text = c->GetToolTipText();
    info->lpszText = s.tool_tip_text.c_str();
    return true;
}
