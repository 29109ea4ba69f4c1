// Invalidation, painting, scrolling and the composition of retained
// surfaces into what a display shows.
#include "framework/gui/window_system.h"

#include <algorithm>
#include <cstring>

namespace qv::gui {

// Adds to the update region, clipped to the client area; paint_pending turns it into WM_PAINT
// later. A null rectangle means the whole client area, and one that misses it changes nothing, not
// even the erase flag.
void window_system::invalidate(window_node* n, const CRect* client_rect, bool erase) {
    CRect client = client_in_window(n);
    CRect all(0, 0, client.Width(), client.Height());
    CRect r = client_rect ? *client_rect : all;
    r.NormalizeRect();
    if (!r.IntersectRect(r, all)) return;
    n->update.add(r);
    n->erase = n->erase || erase;
}

void window_system::validate(window_node* n, const CRect* client_rect) {
    if (!client_rect) {
        n->update.clear();
        n->erase = false;
        return;
    }
    n->update.subtract(*client_rect);
    // What is left of the region may still need its erase, so the flag goes only with the last of
    // it.
    if (n->update.empty()) n->erase = false;
}

// Marks pixels of the root to be composed and presented again; unlike invalidate, it makes no
// window repaint. If the rectangle, moved to root coordinates, spans 90 to 110 and an ancestor's
// client area ends at 100, only 90 to 100 is kept.
void window_system::damage(window_node* n, const CRect& window_rect) {
    window_node* root = root_of(n);
    CRect r = window_rect;
    r.OffsetRect(origin_in_root(n));
    // Only what shows through every ancestor's client area.
    for (window_node* a = n->parent; a; a = a->parent) {
        CRect c = client_in_window(a);
        c.OffsetRect(origin_in_root(a));
        if (!r.IntersectRect(r, c)) return;
    }
    if (r.IntersectRect(r, CRect(0, 0, root->rect.Width(), root->rect.Height()))) root->damage.add(r);
}

void window_system::damage_all(window_node* n) { damage(n, CRect(0, 0, n->rect.Width(), n->rect.Height())); }

void window_system::scroll(window_node* n, int dx, int dy, const CRect* rect, const CRect* clip) {
    CRect client = client_in_window(n);
    CRect all(0, 0, client.Width(), client.Height());
    CRect area = rect ? *rect : all;
    if (!area.IntersectRect(area, all)) return;
    CRect limit = area;
    if (clip && !limit.IntersectRect(limit, *clip)) return;
    // Destination pixels whose source lies inside the area take it.
    CRect moved = area;
    moved.OffsetRect(dx, dy);
    CRect dest;
    surface& s = *n->surf;
    if (dest.IntersectRect(moved, limit)) {
        std::vector<uint32_t> copy(size_t(dest.Width()));
        int rows = dest.Height();
        for (int k = 0; k < rows; ++k) {
            // Rows go from the bottom up when moving down, so no source row is overwritten before
            // it is read. The buffer is needed when dy is 0: source and target then overlap, which
            // memcpy forbids.
            int y = dy > 0 ? dest.bottom - 1 - k : dest.top + k;
            const uint32_t* from = s.row(client.top + y - dy) + client.left + dest.left - dx;
            std::memcpy(copy.data(), from, copy.size() * 4);
            std::memcpy(s.row(client.top + y) + client.left + dest.left, copy.data(), copy.size() * 4);
        }
    }
    // With rows 0 to 100 and dy -10, moved spans -10 to 90, so rows 90 to 100 get no source and
    // must be painted.
    region uncovered(limit);
    uncovered.subtract(moved);
    // The pending update area inside the scrolled part moves with it.
    region inside = n->update;
    inside.intersect(area);
    n->update.subtract(area);
    // Rows 50 to 60 waiting for paint become 40 to 50 at dy -10; left in place, the region would
    // miss the stale pixels that moved.
    inside.offset(dx, dy);
    inside.intersect(area);
    n->update.add(inside);
    for (const CRect& r : uncovered.rects()) invalidate(n, &r, true);
    damage(n, CRect(client.left + limit.left, client.top + limit.top, client.left + limit.right,
                    client.top + limit.bottom));
    // Children have surfaces of their own, so they only change place. When a rect is given they
    // stay where they are.
    if (!rect) {
        std::vector<window_node*> kids = n->children;
        HWND h = n->id;
        for (window_node* k : kids) {
            if (!find(h)) return;
            if (find(k->id)) set_pos(k, nullptr, k->rect.left + dx, k->rect.top + dy, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        }
    }
}

void window_system::paint_now(window_node* n) {
    HWND h = n->id;
    if (n->nc_dirty) {
        n->nc_dirty = false;
        send(h, WM_NCPAINT, 0, 0);
        if (!(n = find(h))) return;
    }
    if (n->update.empty()) return;
    int before = n->begin_paints;
    // While this is above 0, pump and paint_pending return at once, which keeps a handler from
    // painting recursively.
    ++painting_;
    send(h, WM_PAINT, 0, 0);
    --painting_;
    // A handler that never began painting leaves nothing to paint again.
    if ((n = find(h)) && n->begin_paints == before) validate(n, nullptr);
}

// Gathers the handles of visible windows, parents before children, then looks each up again, since
// an earlier paint may have destroyed or hidden it. After 8 passes the rest waits for the next
// call, so windows that keep invalidating cannot hold the pump.
void window_system::paint_pending() {
    if (painting_) return;
    // What a paint invalidates is painted in a later pass, never inside it.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<HWND> due;
        std::vector<window_node*> stack(roots_.rbegin(), roots_.rend());
        while (!stack.empty()) {
            window_node* n = stack.back();
            stack.pop_back();
            if (!(n->style & WS_VISIBLE)) continue;
            if (n->nc_dirty || !n->update.empty()) due.push_back(n->id);
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
        }
        if (due.empty()) return;
        for (HWND h : due)
            if (window_node* n = find(h); n && visible(n)) paint_now(n);
    }
}

// Copies the window's pixels, then its children over them from back to front, clipped to the
// client area. at is the window's corner in dst: with at.x 30 and a part starting at 50, copying
// starts at source column 20.
void window_system::compose(const window_node* n, surface& dst, CPoint at, const CRect& clip) const {
    CRect win(at, n->rect.Size());
    CRect part;
    if (!part.IntersectRect(win, clip)) return;
    for (int y = part.top; y < part.bottom; ++y)
        std::memcpy(dst.row(y) + part.left, n->surf->row(y - at.y) + (part.left - at.x), size_t(part.Width()) * 4);
    CRect client = client_in_window(n);
    client.OffsetRect(at);
    CRect inner;
    if (!inner.IntersectRect(client, clip)) return;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
        if ((*it)->style & WS_VISIBLE) compose(*it, dst, client.TopLeft() + (*it)->rect.TopLeft(), inner);
}

CBitmap window_system::snapshot(const window_node* n) const {
    CBitmap b;
    if (b.CreateSection(n->rect.Width(), n->rect.Height())) compose(n, *b.shared_surface(), {}, b.shared_surface()->bounds());
    return b;
}

void window_system::present() {
    for (window_node* r : roots_) {
        // A root without a composed bitmap keeps its damage for later. A hidden one is composed,
        // but not handed to the backend.
        if (r->damage.empty() || r->composed.IsEmpty()) continue;
        surface& s = *r->composed.shared_surface();
        for (const CRect& d : r->damage.rects()) compose(r, s, {}, d);
        region d = r->damage;
        r->damage.clear();
        if (r->style & WS_VISIBLE) backend_->present(r->id, r->composed, d);
    }
}

} // namespace qv::gui
