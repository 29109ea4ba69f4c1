/*
 * Keeps a display window over a rectangle of its owner's client area. The owner is held as an id
 * and looked up again for each placement, so place fails once the owner is gone. create first
 * drops any window already held, and move and show store their value before sending rectangle and
 * visibility together to the display.
 */
#include "framework/gui/native_child_window.h"

#include "framework/gui/window_system.h"

namespace qv::gui {

bool native_child_window::place(CRect& in_root) const {
    window_system* s = window_system::get();
    window_node* n = s ? s->find(owner_) : nullptr;
    if (!n) return false;
    in_root = rect_;
    // The rectangle is client-relative, so both the client area's offset in its window and that
    // window's origin in the root are added.
    in_root.OffsetRect(s->origin_in_root(n) + s->client_in_window(n).TopLeft());
    return true;
}

bool native_child_window::create(CWnd* owner, const CRect& client_rect) {
    destroy();
    window_system* s = window_system::get();
    window_node* n = s && owner ? s->find(owner->GetSafeHwnd()) : nullptr;
    if (!n) return false;
    owner_ = n->id;
    rect_ = client_rect;
    CRect in_root;
    place(in_root);
    handle_ = s->display().native_child_created(s->root_of(n)->id, in_root);
    if (!handle_) owner_ = 0;
    return handle_ != 0;
}

void native_child_window::move(const CRect& client_rect) {
    rect_ = client_rect;
    CRect in_root;
    if (handle_ && place(in_root)) window_system::get()->display().native_child_changed(handle_, in_root, visible_);
}

void native_child_window::show(bool on) {
    visible_ = on;
    CRect in_root;
    if (handle_ && place(in_root)) window_system::get()->display().native_child_changed(handle_, in_root, visible_);
}

void native_child_window::destroy() {
    // A layer stopped since took the display's window with it.
    if (handle_ && window_system::get()) window_system::get()->display().native_child_destroyed(handle_);
    handle_ = 0;
    owner_ = 0;
    visible_ = false;
}

} // namespace qv::gui
