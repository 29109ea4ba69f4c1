/*
 * Turns calls on a window object into lookups and changes in the layer: the object's handle is
 * looked up in window_system, and the node found there is read, edited or handed to a
 * window_system call. Size, place, painting, focus and capture go straight to the layer, while
 * setting text or font goes out as a message and comes back through WindowProc. Before a
 * successful CreateEx, or once the window is gone, the lookup finds nothing and the call gives a
 * neutral answer (null, 0, false, an empty result) or does nothing. BeginPaint and EndPaint must
 * be paired on the same PAINTSTRUCT, since the context passes between them there.
 */
#include "framework/gui/CWnd.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_system.h"

using qv::gui::window_access;
using qv::gui::window_node;
using qv::gui::window_system;

// These never get a window, so their handles stay 0 and only their addresses tell them apart. Pass
// them by pointer and never look them up by handle.
const CWnd CWnd::wndTop, CWnd::wndBottom, CWnd::wndTopMost, CWnd::wndNoTopMost;

namespace {

// Null for a null object, a layer not started or a handle the layer does not know. A non-null
// answer therefore also proves that the layer exists, which is why callers then use
// window_system::get() unchecked.
window_node* node_of(const CWnd* w) {
    window_system* s = window_system::get();
    return s && w ? s->find(w->GetSafeHwnd()) : nullptr;
}

CWnd* object_of(const window_node* n) { return n ? n->wnd : nullptr; }

} // namespace

// Derived destructors have already run here, so a message that reaches this object during the
// destroy lands in CWnd's own handlers, not in overrides. A class that needs its OnDestroy must
// destroy the window before its object dies.
CWnd::~CWnd() {
    window_system* s = window_system::get();
    if (window_node* n = s ? s->find(hwnd_) : nullptr) s->destroy(n, true);
    hwnd_ = 0;
}

bool CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                    CWnd* parent, UINT id, void* params) {
    window_system* s = window_system::get();
    // One object stands for one window at a time: a second create is refused while the first
    // window's handle is still held.
    if (!s || hwnd_) return false;
    window_node* p = parent ? s->find(parent->hwnd_) : nullptr;
    // A parent object without a live window is an error. Letting it through would pass a null
    // parent node, the same as asking for no parent.
    if (parent && !p) return false;
    return s->create(this, ex_style, class_name, window_name, style, rect, p, 0, id, params) != 0;
}

bool CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, const CRect& rect,
                    native_window parent, UINT id, void* params) {
    window_system* s = window_system::get();
    if (!s || hwnd_ || !parent) return false;
    return s->create(this, ex_style, class_name, window_name, style, rect, nullptr, parent, id, params) != 0;
}

bool CWnd::DestroyWindow() {
    window_node* n = node_of(this);
    if (!n) return false;
    // PostNcDestroy may delete this object during the call, so nothing after it may touch a
    // member.
    window_system::get()->destroy(n, false);
    return true;
}

CWnd* CWnd::FromHandle(HWND h) {
    window_system* s = window_system::get();
    return s ? object_of(s->find(h)) : nullptr;
}

// A parent is held as a node pointer but an owner as a handle, so the owner is looked up afresh
// each time and gives null once it has been destroyed.
CWnd* CWnd::GetParent() const {
    window_node* n = node_of(this);
    if (n && !n->parent && n->owner) return FromHandle(n->owner);
    return n ? object_of(n->parent) : nullptr;
}

CWnd* CWnd::GetOwner() const {
    window_node* n = node_of(this);
    return n && n->owner ? FromHandle(n->owner) : GetParent();
}

void CWnd::EnableToolTips(bool enable) {
    if (window_node* n = node_of(this)) n->tool_tips = enable;
}

INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

// Searches direct children only, in list order, so the first of several equal ids wins. Null can
// also mean that the child exists but has no object.
CWnd* CWnd::GetDlgItem(int id) const {
    if (window_node* n = node_of(this))
        for (window_node* c : n->children)
            if (c->ctrl_id == id) return c->wnd;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    window_node* n = node_of(this);
    return n ? n->ctrl_id : 0;
}

// Answers the old id. 0 can mean either that the old id was 0 or that there is no window.
int CWnd::SetDlgCtrlID(int id) {
    window_node* n = node_of(this);
    if (!n) return 0;
    int old = n->ctrl_id;
    n->ctrl_id = id;
    return old;
}

CWnd* CWnd::GetWindow(UINT cmd) const {
    window_node* n = node_of(this);
    if (!n) return nullptr;
    if (cmd == GW_CHILD) return n->children.empty() ? nullptr : n->children.front()->wnd;
    // Windows without a parent count the layer's other roots as their siblings.
    const auto& list = n->parent ? n->parent->children : window_system::get()->roots();
    // The neighbour cases step from this position, so they rely on n being in the list. With
    // siblings A, B, C and n at B, next is C and previous is A; from C, next is null.
    auto it = std::find(list.begin(), list.end(), n);
    switch (cmd) {
    case GW_HWNDFIRST: return list.front()->wnd;
    case GW_HWNDLAST: return list.back()->wnd;
    case GW_HWNDNEXT: return it + 1 != list.end() ? (*(it + 1))->wnd : nullptr;
    case GW_HWNDPREV: return it != list.begin() ? (*(it - 1))->wnd : nullptr;
    default: return nullptr;
    }
}

// Climbs from w through the parent links, comparing parents only, so a window is not its own
// child. Owner links are not followed, so a popup is not a child of its owner.
bool CWnd::IsChild(const CWnd* w) const {
    window_node* me = node_of(this);
    for (window_node* n = node_of(w); me && n; n = n->parent)
        if (n->parent == me) return true;
    return false;
}

DWORD CWnd::GetStyle() const {
    window_node* n = node_of(this);
    return n ? n->style : 0;
}

DWORD CWnd::GetExStyle() const {
    window_node* n = node_of(this);
    return n ? n->ex_style : 0;
}

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
    window_node* n = node_of(this);
    if (!n) return false;
    DWORD old = n->style;
    // Visibility and the disabled state change through their own calls.
    DWORD keep = WS_VISIBLE | WS_DISABLED;
    // Removal comes before adding, so a bit named in both ends up set. With old WS_VISIBLE |
    // WS_BORDER, the same two bits in remove and WS_VSCROLL in add, the result is WS_VISIBLE |
    // WS_VSCROLL: the visible bit is taken from old whatever the caller asked.
    n->style = (old & keep) | (((old & ~remove) | add) & ~keep);
    // With swp_flags 0 only the stored bits change and the layer is not told. Otherwise the added
    // flags make the zero position and size below count for nothing.
    if (swp_flags)
        SetWindowPos(nullptr, 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return n->style != old;
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags) {
    window_node* n = node_of(this);
    if (!n) return false;
    DWORD old = n->ex_style;
    // Unlike ModifyStyle, no bit is held back here.
    n->ex_style = (old & ~remove) | add;
    if (swp_flags)
        SetWindowPos(nullptr, 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return n->ex_style != old;
}

// Goes out as a message so that a class handling WM_SETTEXT itself sees it; DefWindowProc stores
// the text in the node. GetWindowText reads the node directly, so it does not see text such a
// class keeps elsewhere.
void CWnd::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, LPARAM(text)); }

void CWnd::GetWindowText(CString& text) const {
    window_node* n = node_of(this);
    text = n ? n->text : CString();
}

int CWnd::GetWindowTextLength() const {
    window_node* n = node_of(this);
    return n ? n->text.GetLength() : 0;
}

void CWnd::SetFont(CFont* font, bool redraw) { SendMessage(WM_SETFONT, WPARAM(font), redraw); }

// The cast is needed because SendMessage is not const. Asking by message lets a control that keeps
// its own font answer for itself.
CFont* CWnd::GetFont() const { return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)); }

void CWnd::GetWindowRect(CRect* rect) const {
    window_node* n = node_of(this);
    if (!rect) return;
    *rect = n ? CRect(window_system::get()->window_screen_origin(n), n->rect.Size()) : CRect();
}

void CWnd::GetClientRect(CRect* rect) const {
    window_node* n = node_of(this);
    if (!rect) return;
    *rect = n ? CRect(CPoint(), window_system::get()->client_in_window(n).Size()) : CRect();
}

// Without a window the point is left as it was, unlike GetWindowRect and GetClientRect, which
// overwrite their result with a default rectangle.
void CWnd::ClientToScreen(CPoint* p) const {
    window_node* n = node_of(this);
    if (n && p) *p = *p + window_system::get()->client_screen_origin(n);
}

void CWnd::ClientToScreen(CRect* r) const {
    window_node* n = node_of(this);
    if (n && r) r->OffsetRect(window_system::get()->client_screen_origin(n));
}

void CWnd::ScreenToClient(CPoint* p) const {
    window_node* n = node_of(this);
    if (n && p) *p = *p - window_system::get()->client_screen_origin(n);
}

void CWnd::ScreenToClient(CRect* r) const {
    window_node* n = node_of(this);
    if (!n || !r) return;
    CPoint o = window_system::get()->client_screen_origin(n);
    r->OffsetRect(-o.x, -o.y);
}

void CWnd::MapWindowPoints(const CWnd* to, CPoint* points, UINT count) const {
    window_node* n = node_of(this);
    if (!n || !points) return;
    window_system* s = window_system::get();
    CPoint d = s->client_screen_origin(n);
    // The shift is this client origin less the target's. With origins (100, 50) and (30, 20) it is
    // (70, 30), so (5, 5) becomes (75, 35). A target object without a live window is treated like
    // null, giving screen coordinates.
    if (window_node* t = node_of(to)) d = d - s->client_screen_origin(t);
    for (UINT i = 0; i < count; ++i) points[i] = points[i] + d;
}

// Both corners move by the same shift, so the size is kept. Without a window they come back
// unchanged.
void CWnd::MapWindowPoints(const CWnd* to, CRect* rect) const {
    if (!rect) return;
    CPoint p[2] = {rect->TopLeft(), rect->BottomRight()};
    MapWindowPoints(to, p, 2);
    *rect = CRect(p[0].x, p[0].y, p[1].x, p[1].y);
}

bool CWnd::SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, UINT flags) {
    window_node* n = node_of(this);
    return n && window_system::get()->set_pos(n, insert_after, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
    // SWP_NOZORDER makes the null insert-after window irrelevant, so a move never changes the
    // stacking order.
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::CalcWindowRect(CRect* client_rect, UINT adjust_type) {
    if (!client_rect) return;
    // The four fields are thicknesses, one for each side, not a rectangle. With 3, 20, 3, 3 a
    // client rectangle (0, 0, 100, 50) grows to (-3, -20, 103, 53).
    CRect in = qv::gui::frame_insets(GetStyle(), GetExStyle(), adjust_type == adjustOutside);
    client_rect->left -= in.left;
    client_rect->top -= in.top;
    client_rect->right += in.right;
    client_rect->bottom += in.bottom;
}

// Works from styles alone, before a window exists. Scroll bars are not counted, so a caller that
// wants them must add their size; a menu adds its height at the top only.
bool AdjustWindowRectEx(CRect* rect, DWORD style, bool menu, DWORD ex_style) {
    if (!rect) return false;
    CRect in = qv::gui::frame_insets(style, ex_style, false);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return true;
}

// The context is made on the heap, and EndPaint deletes the one that ps->hdc points to. The caller
// must not delete it, and must hand the same ps to EndPaint.
CDC* CWnd::BeginPaint(PAINTSTRUCT* ps) {
    if (!ps) return nullptr;
    CDC* dc = new CDC;
    window_access::begin_paint(this, dc, ps);
    return dc;
}

void CWnd::EndPaint(PAINTSTRUCT* ps) {
    // EndPaint clears hdc at its end, so a second call with the same ps stops here instead of
    // deleting twice.
    if (!ps || !ps->hdc) return;
    // Must come before the delete, while the context in ps is still alive.
    window_access::end_paint(this, ps);
    delete ps->hdc;
    ps->hdc = nullptr;
}

void CWnd::InvalidateRect(const CRect* rect, bool erase) {
    if (window_node* n = node_of(this)) window_system::get()->invalidate(n, rect, erase);
}

void CWnd::ValidateRect(const CRect* rect) {
    if (window_node* n = node_of(this)) window_system::get()->validate(n, rect);
}

bool CWnd::GetUpdateRect(CRect* rect, bool erase) {
    window_node* n = node_of(this);
    if (!n) return false;
    if (rect) *rect = n->update.bounds();
    // Erases only when an erase is pending and there is an area to erase. The update region itself
    // is left for the paint, so the answer below still reports it.
    if (erase && n->erase && !n->update.empty()) {
        CClientDC dc(this);
        CRgn r;
        r.set_pixels(n->update);
        // Keeps the erase inside the pending area, so pixels that are still valid are not wiped.
        dc.SelectClipRgn(&r);
        // A nonzero answer means the background was erased and clears the flag. Zero, as from a
        // class without a brush, leaves the erase pending.
        n->erase = SendMessage(WM_ERASEBKGND, WPARAM(&dc)) == 0;
    }
    return !n->update.empty();
}

void CWnd::UpdateWindow() {
    window_system* s = window_system::get();
    window_node* n = node_of(this);
    // Never inside a paint: what is asked for there is painted after it.
    if (n && !s->painting() && s->visible(n)) s->paint_now(n);
}

void CWnd::ScrollWindow(int dx, int dy, const CRect* rect, const CRect* clip) {
    if (window_node* n = node_of(this)) window_system::get()->scroll(n, dx, dy, rect, clip);
}

bool CWnd::ShowWindow(int cmd) {
    window_node* n = node_of(this);
    // Any command other than SW_HIDE simply shows the window.
    return n && window_system::get()->show(n, cmd != SW_HIDE);
}

bool CWnd::IsWindowVisible() const {
    window_node* n = node_of(this);
    return n && window_system::get()->visible(n);
}

bool CWnd::EnableWindow(bool enable) {
    window_node* n = node_of(this);
    if (!n) return false;
    bool was_disabled = (n->style & WS_DISABLED) != 0;
    // Acts only on a real change: a disabled window with enable true gives true != false and goes
    // on, an enabled one gives false != false and sends nothing.
    if (was_disabled != !enable) {
        if (enable) n->style &= ~WS_DISABLED;
        else n->style |= WS_DISABLED;
        // The style bit is already changed, so the handler sees the new state. The answer comes
        // from a local, as the handler may delete this object.
        SendMessage(WM_ENABLE, enable, 0);
    }
    return was_disabled;
}

// Looks at this window's own bit only; a disabled ancestor does not count.
bool CWnd::IsWindowEnabled() const { return node_of(this) && !(GetStyle() & WS_DISABLED); }

CWnd* CWnd::SetFocus() {
    window_system* s = window_system::get();
    if (!s || !node_of(this)) return nullptr;
    // Null can mean that nothing had the focus before, or that the previous window has since been
    // destroyed or has no object.
    return FromHandle(s->set_focus(hwnd_));
}

CWnd* CWnd::GetFocus() {
    window_system* s = window_system::get();
    return s ? FromHandle(s->focus()) : nullptr;
}

CWnd* CWnd::SetCapture() {
    window_system* s = window_system::get();
    if (!s || !node_of(this)) return nullptr;
    return FromHandle(s->set_capture(hwnd_));
}

CWnd* CWnd::GetCapture() {
    window_system* s = window_system::get();
    return s ? FromHandle(s->capture()) : nullptr;
}

bool ReleaseCapture() {
    window_system* s = window_system::get();
    if (!s) return false;
    s->release_capture();
    return true;
}

bool GetCursorPos(CPoint* p) {
    window_system* s = window_system::get();
    if (!s) return false;
    *p = s->pointer();
    return true;
}

short GetKeyState(int virtual_key) {
    window_system* s = window_system::get();
    return s ? s->key_state(virtual_key) : 0;
}

// The last argument is ignored, so there is no callback: ticks arrive through OnTimer. Use a
// nonzero id, since 0 is also the answer for failure.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    window_system* s = window_system::get();
    return s && s->set_timer(hwnd_, id, elapse) ? id : 0;
}

bool CWnd::KillTimer(UINT_PTR id) {
    window_system* s = window_system::get();
    return s && s->kill_timer(hwnd_, id);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM w, LPARAM l) {
    window_system* s = window_system::get();
    return s ? s->send(hwnd_, message, w, l) : 0;
}

// True means queued, not handled; the handle is stored rather than the object, so the object may
// go before delivery.
bool CWnd::PostMessage(UINT message, WPARAM w, LPARAM l) {
    window_system* s = window_system::get();
    if (!s || !hwnd_) return false;
    s->post(hwnd_, message, w, l);
    return true;
}

namespace qv::gui {

CString register_window_class(UINT class_style, HCURSOR cursor, HBRUSH background, HICON icon) {
    window_class_info info;
    info.style = class_style;
    info.cursor = cursor;
    // Only the brush's colour is kept, so the brush object need not outlive this call. A hollow or
    // uncreated brush counts as none.
    info.has_brush = background && background->created() && !background->hollow();
    info.brush = info.has_brush ? background->colour() : 0;
    info.icon = icon;
    CString name;
    // The name spells out every attribute, which is what makes equal attributes share a name. The
    // has_brush field separates a black brush (0 then 1) from no brush (0 then 0). Icons are
    // compared by address, so two icon objects with the same picture give two classes.
    name.Format("qv:%x:%d:%x:%d:%p", class_style, cursor, info.brush, int(info.has_brush), static_cast<const void*>(icon));
    window_system::register_class(name, info);
    return name;
}

} // namespace qv::gui
