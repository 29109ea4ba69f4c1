#pragma once
// Popup menus: items of text (with a check mark, greyed), separators and
// column breaks. TrackPopupMenu copies the items, opens the menu as a popup
// window of the display at a screen point and returns at once: there is no
// modal loop. The menu holds the pointer and the keys while it is open; the
// item chosen later reaches the owner as WM_COMMAND (the item's id, code 0,
// no control) through the pump. Escape, a click outside or the owner's
// destruction close it with no command. UI thread only.

#include "framework/gui/CWnd.h"

#include <utility>
#include <vector>

constexpr UINT MF_STRING = 0x0, MF_ENABLED = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_UNCHECKED = 0x0,
               MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_BYCOMMAND = 0x0,
               MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800;
constexpr UINT TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_LEFTALIGN = 0x0, TPM_CENTERALIGN = 0x4,
               TPM_RIGHTALIGN = 0x8, TPM_TOPALIGN = 0x0, TPM_VCENTERALIGN = 0x10, TPM_BOTTOMALIGN = 0x20,
               TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;

class CMenu {
public:
    struct item {
        UINT flags = 0;
        UINT_PTR id = 0;
        CString text;
    };

    CMenu() = default;
    ~CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool CreatePopupMenu();
    bool DestroyMenu();
    bool IsCreated() const { return made_; }

    // Texts (MF_STRING), separators (MF_SEPARATOR, no id or text) and the
    // states MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_MENUBREAK; sub-menus
    // (MF_POPUP) are refused. Texts are UTF-8 of any length; "&" marks the
    // underlined character and a tab starts a part shown on the right.
    bool AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    // The item by id (MF_BYCOMMAND) or by position (MF_BYPOSITION); answers
    // the previous state, or 0xFFFFFFFF when there is no such item.
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const { return made_ ? int(items_.size()) : -1; }
    // 0 for a separator; 0xFFFFFFFF beyond the items.
    UINT GetMenuItemID(int pos) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;

    // Opens the menu with its top-left corner at (x, y) on the screen (or
    // aligned there by the TPM_ flags), moved to fit the screen. Both mouse
    // buttons choose with TPM_RIGHTBUTTON, the left one otherwise. A menu
    // already open closes first. False for an empty menu or no live owner:
    // then nothing opens. TPM_RETURNCMD is not waited for: the answer is
    // always the command message.
    bool TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect* ignored = nullptr);

    const std::vector<item>& items() const { return items_; }

private:
    const item* find(UINT which, UINT flags) const;
    item* find(UINT which, UINT flags) { return const_cast<item*>(std::as_const(*this).find(which, flags)); }

    bool made_ = false;
    std::vector<item> items_;
};

namespace qv::gui {
// Tests and tools: the menu open now (0: none) and the screen rectangle of
// its first item with that id.
HWND open_menu();
bool open_menu_item_rect(UINT_PTR id, CRect& screen);
} // namespace qv::gui
