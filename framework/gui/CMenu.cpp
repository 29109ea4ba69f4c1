/*
 * Keeps the items of a popup menu and hands them to menu_window to be shown. Every change and
 * lookup depends on made_, so a menu must be created before items are appended, and destroying it
 * drops them. The state methods share find(), which takes an id or a position according to
 * MF_BYPOSITION.
 */
#include "framework/gui/CMenu.h"

#include "framework/gui/menu_window.h"

bool CMenu::CreatePopupMenu() {
    if (made_) return false;
    made_ = true;
    items_.clear();
    return true;
}

bool CMenu::DestroyMenu() {
    if (!made_) return false;
    made_ = false;
    items_.clear();
    return true;
}

bool CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    if (!made_ || (flags & MF_POPUP)) return false;
    item it;
    // Only state and layout bits are kept, so a lookup flag such as MF_BYPOSITION cannot end up in
    // an item.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK | MF_SEPARATOR);
    if (!(flags & MF_SEPARATOR)) {
        it.id = id;
        it.text = text ? text : "";
    }
    items_.push_back(std::move(it));
    return true;
}

// By position separators count; by id they are skipped, since their id stays 0 and could be taken
// for an item with id 0. The first match wins.
const CMenu::item* CMenu::find(UINT which, UINT flags) const {
    if (!made_) return nullptr;
    if (flags & MF_BYPOSITION) return which < items_.size() ? &items_[which] : nullptr;
    for (const item& it : items_)
        if (!(it.flags & MF_SEPARATOR) && it.id == which) return &it;
    return nullptr;
}

UINT CMenu::CheckMenuItem(UINT which, UINT check) {
    item* it = find(which, check);
    if (!it) return 0xFFFFFFFF;
    UINT old = it->flags & MF_CHECKED;
    // The argument carries both the lookup mode and the new state, so only the check bit is taken
    // from it: flags 0x9 with check 0 become 0x1, and the answer is 0x8.
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

UINT CMenu::EnableMenuItem(UINT which, UINT enable) {
    item* it = find(which, enable);
    if (!it) return 0xFFFFFFFF;
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::GetMenuState(UINT which, UINT flags) const {
    const item* it = find(which, flags);
    return it ? it->flags : 0xFFFFFFFF;
}

UINT CMenu::GetMenuItemID(int pos) const {
    if (!made_ || pos < 0 || pos >= int(items_.size())) return 0xFFFFFFFF;
    return items_[size_t(pos)].flags & MF_SEPARATOR ? 0 : UINT(items_[size_t(pos)].id);
}

int CMenu::GetMenuString(UINT which, CString& text, UINT flags) const {
    const item* it = find(which, flags);
    text = it ? it->text : CString();
    return text.GetLength();
}

bool CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect*) {
    if (!made_ || !owner || !owner->GetSafeHwnd()) return false;
    // A menu of separators alone has nothing to choose and is refused like an empty one.
    bool any = false;
    for (const item& it : items_) any = any || !(it.flags & MF_SEPARATOR);
    if (!any) return false;
    return qv::gui::menu_window::open(items_, flags, CPoint(x, y), owner);
}

namespace qv::gui {

HWND open_menu() {
    menu_window* m = menu_window::current();
    return m ? m->GetSafeHwnd() : 0;
}

bool open_menu_item_rect(UINT_PTR id, CRect& screen) {
    menu_window* m = menu_window::current();
    return m && m->item_rect(id, screen);
}

} // namespace qv::gui
