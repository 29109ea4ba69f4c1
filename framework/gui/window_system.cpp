// The window tree: making, destroying, placing and showing windows.
#include "framework/gui/window_system.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/tool_tip_relay.h"
#include "framework/os.h"

#include <algorithm>

namespace qv::gui {

namespace {
// Set by the constructor and cleared at the end of the destructor, so get() still answers while
// the last windows are being destroyed.
window_system* the_system = nullptr;

// Classes outlive a stop of the layer, as registrations outlive windows.
std::map<CString, window_class_info>& class_table() {
    // Built on the first call, so a class can be registered before any window_system exists.
    static std::map<CString, window_class_info> t;
    return t;
}
} // namespace

// The three border kinds exclude each other, thickest first, while the edge styles add to
// whichever was chosen. With a dialog frame of 3, a client edge of 2 and a caption of 19, the
// insets are 5 on each side and 24 at the top.
CRect frame_insets(DWORD style, DWORD ex_style, bool scroll_bars) {
    int n = 0;
    if (style & WS_THICKFRAME) n = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) n = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER) n = GetSystemMetrics(SM_CXBORDER);
    if (ex_style & WS_EX_CLIENTEDGE) n += GetSystemMetrics(SM_CXEDGE);
    if (ex_style & WS_EX_STATICEDGE) n += 1;
    CRect in(n, n, n, n);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a simple
    // nonzero test would give a caption to a window with only a border.
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
    if (scroll_bars) {
        if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return in;
}

window_system::window_system(std::unique_ptr<backend> b) : backend_(std::move(b)), ui_thread_(current_thread_id()) {
    the_system = this;
}

window_system::~window_system() {
    // Roots first, front to back; each takes its children along.
    while (!roots_.empty()) destroy(roots_.front(), false);
    free_dead();
    the_system = nullptr;
}

window_system* window_system::get() { return the_system; }

// A window past WM_DESTROY counts as absent although its node is still stored. Code here keeps the
// handle across a send and calls find again, because a handler may have destroyed the window and
// left the pointer stale.
window_node* window_system::find(HWND h) const {
    if (!h) return nullptr;
    auto it = nodes_.find(h);
    return it == nodes_.end() || it->second->destroying ? nullptr : it->second.get();
}

// Registering a name again replaces its entry; windows already made keep the copy they took in
// create.
void window_system::register_class(const CString& name, const window_class_info& info) { class_table()[name] = info; }

std::vector<window_node*>& window_system::siblings(window_node* n) { return n->parent ? n->parent->children : roots_; }

// The front of the list is the top of the z-order. Null, the special top values and a window that
// is no sibling all lead to the front. With siblings A, B, C, placing C after A first leaves A, B
// and then gives A, C, B.
void window_system::insert_in_order(window_node* n, const CWnd* after) {
    std::vector<window_node*>& list = siblings(n);
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
    if (after == &CWnd::wndBottom) {
        list.push_back(n);
        return;
    }
    if (after && after != &CWnd::wndTop && after != &CWnd::wndTopMost && after != &CWnd::wndNoTopMost) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](window_node* s) { return s->wnd == after && s->wnd != nullptr; });
        if (it != list.end()) {
            list.insert(it + 1, n);
            return;
        }
    }
    list.insert(list.begin(), n);
}

// Returns 0 on any failure. The checks come before the node is made, so an early refusal leaves
// nothing to undo; later failures go through destroy. wnd must not be null, as its handle is
// written here.
HWND window_system::create(CWnd* wnd, DWORD ex_style, const char* class_name, const char* name, DWORD style,
                           const CRect& rect, window_node* parent, native_window native_parent, UINT id,
                           void* params) {
    if (!extent_ok(rect.Width(), rect.Height())) return 0;
    if ((style & WS_CHILD) && !parent && !native_parent) return 0;
    window_class_info cls;
    if (class_name && *class_name) {
        auto it = class_table().find(CString(class_name));
        if (it == class_table().end()) return 0;
        cls = it->second;
    }
    CPoint ignored;
    if (native_parent && !parent && !backend_->native_parent_origin(native_parent, ignored)) return 0;
    // A popup made with a parent is a root of its own, owned by that window.
    window_node* owner = parent && (style & WS_POPUP) && !(style & WS_CHILD) ? parent : nullptr;
    // Without a parent the popup counts as a root, so its rect is read as screen coordinates and
    // it joins roots_.
    if (owner) parent = nullptr;

    while (next_id_ == 0 || nodes_.count(next_id_)) ++next_id_;
    auto owned = std::make_unique<window_node>();
    window_node* n = owned.get();
    // The loop above has skipped 0, which means no window, and ids still in use, which matters
    // once the counter wraps.
    n->id = next_id_++;
    n->wnd = wnd;
    n->parent = parent;
    n->owner = owner ? owner->id : 0;
    n->native_parent = parent || owner ? 0 : native_parent;
    n->cls = cls;
    n->style = style;
    n->ex_style = ex_style;
    n->ctrl_id = int(id);
    n->rect = rect;
    n->text = name ? name : "";
    n->surf = std::make_shared<surface>();
    n->surf->width = rect.Width();
    n->surf->height = rect.Height();
    // The cast makes the product a size_t, so a large width times height does not overflow int.
    n->surf->pixels.assign(size_t(rect.Width()) * rect.Height(), 0u);
    nodes_[n->id] = std::move(owned);
    siblings(n).insert(siblings(n).begin(), n);
    window_access::handle(wnd) = n->id;

    // Only roots are made known to the backend. It is told of a hidden window at first; tell_root
    // at the end passes on the real visibility, after the handlers have run.
    if (n->is_root()) {
        root_info info{n->id, CRect(window_screen_origin(n), rect.Size()), n->native_parent,
                       (style & WS_POPUP) != 0, false, owner ? root_of(owner)->id : 0};
        if (!backend_->root_created(info)) {
            destroy(n, false);
            return 0;
        }
        // Set only once the backend has accepted the root, so the destroy above does not report
        // the end of a window it refused.
        n->root_known = true;
        n->composed.CreateSection(rect.Width(), rect.Height());
    }
    HWND h = n->id;
    CREATESTRUCT cs;
    cs.lpCreateParams = params;
    cs.hwndParent = parent ? parent->id : owner ? owner->id : 0;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style = style;
    cs.lpszName = name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    // A handler vetoes the window with -1. It may also have destroyed it already, hence the lookup
    // before destroying.
    if (send(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        if (window_node* again = find(h)) destroy(again, false);
        return 0;
    }
    n = find(h);
    if (!n) return 0;
    CRect client = client_in_window(n);
    send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(unsigned(client.Width()), unsigned(client.Height())));
    if ((n = find(h)) == nullptr) return 0;
    // WM_MOVE carries the corner of the client area, not of the frame: a rect at left 10 with a
    // left inset of 3 reports 13.
    send(h, WM_MOVE, 0, MAKELPARAM(unsigned(rect.left + client.left), unsigned(rect.top + client.top)));
    if ((n = find(h)) == nullptr) return 0;
    n->update.add(CRect(0, 0, client.Width(), client.Height()));
    n->erase = true;
    damage_all(n);
    tell_root(n);
    return h;
}

// Only the pointer leaves the list; nodes_ still owns the node.
void window_system::detach_from_tree(window_node* n) {
    std::vector<window_node*>& list = siblings(n);
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
}

// The order matters: focus and capture go first, then owned popups, then WM_DESTROY while the
// handle still answers, then the children, and WM_NCDESTROY last. The dying flag turns a second
// destroy from one of these handlers into a no-op.
void window_system::destroy(window_node* n, bool object_gone) {
    if (!n || n->dying) return;
    n->dying = true;
    if (object_gone) n->wnd = nullptr; // its handlers cannot run any more
    // Done while the window is still in the tree, where its place on the display can be worked
    // out.
    if (visible(n)) damage_all(n);
    HWND h = n->id;
    // Focus and capture leave the window and its descendants first.
    for (HWND* who : {&focus_, &capture_}) {
        // Climbs from the focus or capture window; f ends non-null only if that window is n or
        // lies inside it.
        window_node* f = find(*who);
        while (f && f != n) f = f->parent;
        if (!f) continue;
        // The member is cleared before the message goes out, so a handler that asks for the focus
        // or capture no longer gets this window.
        HWND was = *who;
        *who = 0;
        send(was, who == &focus_ ? WM_KILLFOCUS : WM_CAPTURECHANGED, 0, 0);
    }
    if (!(n = find(h))) return;
    // Owned popups go first, as they would with their owner's children.
    std::vector<HWND> owned;
    // Handles are collected rather than pointers, since destroying one popup runs handlers that
    // may destroy another.
    for (window_node* r : roots_)
        if (r->owner == h) owned.push_back(r->id);
    for (HWND o : owned)
        if (window_node* on = find(o)) destroy(on, false);
    if (!(n = find(h))) return;
    if (grab_ == h) release_grab(h);
    if (track_.h == h) track_ = scroll_track();
    if (tool_tip_ && tool_tip_->GetSafeHwnd() != h) tool_tip_window_gone(tool_tip_.get(), h);
    send(h, WM_DESTROY, 0, 0);
    if (!(n = find(h))) return;
    // From here find() answers null for this handle, so messages from the children's end cannot
    // bring it back into use.
    n->destroying = true;
    // A copy, because each child removes itself from n->children while the loop runs.
    std::vector<window_node*> kids = n->children;
    for (window_node* k : kids) destroy(k, false);
    for (auto it = timers_.begin(); it != timers_.end();)
        it = it->first.first == h ? timers_.erase(it) : std::next(it);
    detach_from_tree(n);
    if (n->is_root() && n->root_known) backend_->root_destroyed(h);
    CWnd* w = n->wnd;
    n->wnd = nullptr;
    auto it = nodes_.find(h);
    // The node is parked, not freed, since callers further up the stack may still hold a pointer
    // to it.
    dead_.push_back(std::move(it->second));
    nodes_.erase(it);
    if (w) {
        // The object hears of it last, after the handle is gone.
        ++depth_;
        // Called directly because the handle can no longer be looked up. The raised depth_ keeps a
        // destroy nested in this handler from freeing parked nodes.
        w->WindowProc(WM_NCDESTROY, 0, 0);
        --depth_;
    }
    free_dead();
}

// Parked nodes are released only at depth 0, when no counted call is still running.
void window_system::free_dead() {
    if (depth_ == 0) dead_.clear();
}

// Clamped so that a window smaller than its frame gets an empty client area, not an inverted one:
// at width 5 with insets of 8, left is 5 and right is max(5, -3), also 5.
CRect window_system::client_in_window(const window_node* n) const {
    CRect in = frame_insets(n->style, n->ex_style, true);
    int w = n->rect.Width(), h = n->rect.Height();
    int l = std::min(in.left, w), t = std::min(in.top, h);
    return CRect(l, t, std::max(l, w - in.right), std::max(t, h - in.bottom));
}

// Recurses with client_screen_origin up to the root. A child at (10, 10) in a client area that
// starts at screen (103, 122) lies at (113, 132).
CPoint window_system::window_screen_origin(const window_node* n) const {
    if (!n->is_root()) return client_screen_origin(n->parent) + n->rect.TopLeft();
    CPoint base;
    if (n->native_parent) backend_->native_parent_origin(n->native_parent, base);
    return base + n->rect.TopLeft();
}

CPoint window_system::client_screen_origin(const window_node* n) const {
    return window_screen_origin(n) + client_in_window(n).TopLeft();
}

// Follows parent links only, so an owned popup is its own root; null gives null.
window_node* window_system::root_of(window_node* n) const {
    while (n && n->parent) n = n->parent;
    return n;
}

// The root counts as (0, 0) with its frame included, which matches its surface, so no screen
// position is needed.
CPoint window_system::origin_in_root(const window_node* n) const {
    if (n->is_root()) return {};
    return origin_in_root(n->parent) + client_in_window(n->parent).TopLeft() + n->rect.TopLeft();
}

// A window shows only if it and all its ancestors have WS_VISIBLE; the owner of a popup is not
// asked.
bool window_system::visible(const window_node* n) const {
    for (; n; n = n->parent)
        if (!(n->style & WS_VISIBLE)) return false;
    return true;
}

// Does nothing for children or for roots the backend has not accepted, so callers need not check.
// An owner that has gone is passed as 0.
void window_system::tell_root(window_node* n) {
    if (!n->is_root() || !n->root_known) return;
    window_node* owner = find(n->owner);
    backend_->root_changed(root_info{n->id, CRect(window_screen_origin(n), n->rect.Size()), n->native_parent,
                                     (n->style & WS_POPUP) != 0, (n->style & WS_VISIBLE) != 0,
                                     owner ? root_of(owner)->id : 0});
}

// Returns the earlier state, as seen in the window's own style bit and not in its ancestors'.
bool window_system::show(window_node* n, bool on) {
    bool was = (n->style & WS_VISIBLE) != 0;
    if (was == on) return was;
    HWND h = n->id;
    if (!on) damage_all(n);
    // Sent before the style bit changes, so the handler still finds the old state.
    send(h, WM_SHOWWINDOW, on, 0);
    if (!(n = find(h))) return was;
    if (on) {
        n->style |= WS_VISIBLE;
        invalidate(n, nullptr, true);
        n->nc_dirty = true;
        damage_all(n);
    } else {
        n->style &= ~WS_VISIBLE;
    }
    tell_root(n);
    return was;
}

// False only for a refused size, and then nothing has changed. It stays true even if a handler
// destroys the window on the way.
bool window_system::set_pos(window_node* n, const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    HWND h = n->id;
    CRect old = n->rect;
    CRect r = old;
    if (!(flags & SWP_NOMOVE)) r = CRect(CPoint(x, y), old.Size());
    if (!(flags & SWP_NOSIZE)) {
        if (!extent_ok(cx, cy)) return false;
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    bool moved = r.TopLeft() != old.TopLeft(), sized = r.Size() != old.Size();
    if (!(flags & SWP_NOZORDER) || moved || sized) {
        // Covers the old place; the same call further down covers the new one.
        if (visible(n)) damage_all(n);
    }
    if (!(flags & SWP_NOZORDER)) insert_in_order(n, after);
    n->rect = r;
    if (sized) {
        // A new surface is made instead of resizing the old, which stays valid for anyone sharing
        // it. Going from 100x50 to 80x60 copies 50 rows of 80 pixels and leaves the 10 new rows at
        // 0.
        auto s = std::make_shared<surface>();
        s->width = r.Width();
        s->height = r.Height();
        s->pixels.assign(size_t(s->width) * s->height, 0u);
        for (int yy = 0; yy < std::min(s->height, n->surf->height); ++yy)
            std::copy_n(n->surf->row(yy), std::min(s->width, n->surf->width), s->row(yy));
        n->surf = s;
        if (n->is_root()) n->composed.CreateSection(r.Width(), r.Height());
        n->nc_dirty = true;
        if (!(flags & SWP_NOREDRAW)) invalidate(n, nullptr, true);
    }
    if (flags & SWP_FRAMECHANGED) frame_changed(n);
    if (visible(n)) damage_all(n);
    tell_root(n);
    // Worked out before any message, so WM_SIZE still describes this call even if the WM_MOVE
    // handler changes the window.
    CRect client = client_in_window(n);
    if (moved) send(h, WM_MOVE, 0, MAKELPARAM(unsigned(r.left + client.left), unsigned(r.top + client.top)));
    if (sized && (n = find(h)))
        send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(unsigned(client.Width()), unsigned(client.Height())));
    if ((n = find(h))) {
        if (flags & SWP_SHOWWINDOW) show(n, true);
        else if (flags & SWP_HIDEWINDOW) show(n, false);
    }
    return true;
}

void window_system::frame_changed(window_node* n) {
    // A style change may alter the insets, so frame, client area and display are all marked.
    n->nc_dirty = true;
    invalidate(n, nullptr, true);
    damage_all(n);
}

} // namespace qv::gui
