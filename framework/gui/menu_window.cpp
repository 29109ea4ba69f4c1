/*
 * A popup menu that measures its items, places itself on the screen, takes the input grab and
 * reports the chosen command to its owner. Opening lays the items out before the window exists,
 * since the size decides the position; the rectangles from that layout then serve painting and hit
 * testing alike. Mouse and keyboard both work through one hot item, and choosing it destroys the
 * menu and posts WM_COMMAND. The static open_one holds the menu that is open, and OnDestroy clears
 * it.
 */
#include "framework/gui/menu_window.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"
#include "framework/gui/window_system.h"

#include <algorithm>

namespace qv::gui {

namespace {
constexpr int frame = 3, check_column = 20, right_margin = 20, tab_gap = 16, separator_height = 9;
menu_window* open_one = nullptr;

// The text before and after the first tab.
std::pair<CString, CString> split_tab(const CString& text) {
    int tab = text.Find('\t');
    if (tab < 0) return {text, CString()};
    return {text.Left(tab), text.Mid(tab + 1)};
}
} // namespace

menu_window::menu_window(std::vector<CMenu::item> items, UINT flags, HWND owner)
    : items_(std::move(items)), flags_(flags), owner_(owner) {}

menu_window* menu_window::current() { return open_one; }

bool menu_window::open(std::vector<CMenu::item> items, UINT flags, CPoint at, CWnd* owner) {
    window_system* sys = window_system::get();
    if (!sys) return false;
    // One menu at a time.
    if (open_one) open_one->DestroyWindow();
    auto* m = new menu_window(std::move(items), flags, owner->GetSafeHwnd());
    CSize size = m->layout();
    CPoint p = at;
    if (flags & TPM_RIGHTALIGN) p.x -= size.cx;
    else if (flags & TPM_CENTERALIGN) p.x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN) p.y -= size.cy;
    else if (flags & TPM_VCENTERALIGN) p.y -= size.cy / 2;
    CSize screen = screen_size();
    // A menu that would run off the right edge ends at the anchor instead: 200 wide at x = 900 on
    // a 1024 screen, it moves to 700. The bottom edge works alike, and the clamps to 0 below keep
    // the top left corner visible when the menu is larger than the room there.
    if (p.x + size.cx > screen.cx) p.x = std::min(at.x, screen.cx) - size.cx;
    if (p.y + size.cy > screen.cy) p.y = std::min(at.y, screen.cy) - size.cy;
    p.x = std::max(0, p.x);
    p.y = std::max(0, p.y);
    if (!m->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "", "", WS_POPUP | WS_VISIBLE, CRect(p, size), owner, 0)) {
        delete m;
        return false;
    }
    open_one = m;
    sys->set_grab(m->GetSafeHwnd());
    return true;
}

// Fills rects_ and text_x_, one entry per item, and answers the client size with the frame
// included. It runs before the window is created, so text is measured on a context without a
// window.
CSize menu_window::layout() {
    CClientDC dc(nullptr);
    dc.SelectObject(menu_font());
    int line = std::max(18, dc.GetTextExtent("Ag").cy + 6);
    int max_height = std::max(line, screen_size().cy - 2 * frame);
    rects_.assign(items_.size(), CRect());
    text_x_.assign(items_.size(), 0);
    // Columns: widths first, then the rectangles.
    struct column {
        size_t first, last;
        int width;
    };
    std::vector<column> cols;
    int y = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const CMenu::item& it = items_[i];
        int h = it.flags & MF_SEPARATOR ? separator_height : line;
        // A new column starts at a break flag or when the item would pass the screen's height. The
        // y > 0 test below stops a break from leaving an empty column.
        bool breaks = (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || y + h > max_height;
        if (cols.empty() || (breaks && y > 0)) {
            cols.push_back({i, i, 0});
            y = 0;
        }
        column& c = cols.back();
        c.last = i;
        if (!(it.flags & MF_SEPARATOR)) {
            auto [left, right] = split_tab(it.text);
            // A 50-pixel text needs 20 + 50 + 20 = 90; a 30-pixel shortcut after a tab adds 16 +
            // 30, making 136.
            int w = check_column + dc.GetTextExtent(left).cx + right_margin;
            if (!right.IsEmpty()) w += tab_gap + dc.GetTextExtent(right).cx;
            c.width = std::max(c.width, w);
        }
        // Only the vertical extent is known yet; left and right wait for the widest item of the
        // column.
        rects_[i] = CRect(0, y, 0, y + h);
        y += h;
    }
    int x = frame, height = 0;
    for (const column& c : cols) {
        int w = std::max(c.width, 60);
        for (size_t i = c.first; i <= c.last; ++i) {
            rects_[i].left = x;
            rects_[i].right = x + w;
            rects_[i].OffsetRect(0, frame);
            text_x_[i] = x + check_column;
            height = std::max(height, rects_[i].bottom);
        }
        x += w;
    }
    return CSize(x + frame, height + frame);
}

// Accepts any index, so callers may pass -1 or a stale hot item; separators and greyed or disabled
// items are refused.
bool menu_window::choosable(int i) const {
    return i >= 0 && i < int(items_.size()) && !(items_[size_t(i)].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

int menu_window::item_at(CPoint p) const {
    for (size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].PtInRect(p)) return choosable(int(i)) ? int(i) : -1;
    return -1;
}

bool menu_window::item_rect(UINT_PTR id, CRect& screen) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if ((items_[i].flags & MF_SEPARATOR) || items_[i].id != id) continue;
        screen = rects_[i];
        ClientToScreen(&screen);
        return true;
    }
    return false;
}

// Repaints just the rows that lose and gain the highlight; -1 means no hot item.
void menu_window::set_hot(int i) {
    if (i == hot_) return;
    if (hot_ >= 0) InvalidateRect(&rects_[size_t(hot_)], false);
    hot_ = i;
    if (hot_ >= 0) InvalidateRect(&rects_[size_t(hot_)], false);
}

void menu_window::OnMouseMove(UINT, CPoint p) {
    CRect client;
    GetClientRect(&client);
    // Outside the menu the highlight stays where it was, so the keyboard can go on from it.
    if (client.PtInRect(p)) set_hot(item_at(p));
}

void menu_window::press(CPoint p) {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(p)) {
        DestroyWindow(); // a click elsewhere closes the menu and is spent
        return;
    }
    set_hot(item_at(p));
}

void menu_window::release(CPoint p, bool right) {
    if (right && !(flags_ & TPM_RIGHTBUTTON)) return;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(p)) return;
    int i = item_at(p);
    // Only an item the pointer went over, so the release of the click that
    // opened the menu chooses nothing.
    if (i >= 0 && i == hot_) choose(i);
}

// Moves to the next choosable item, wrapping at the ends: with 5 items, up from 0 gives (0 - 1 +
// 5) % 5 = 4. Without a hot item it starts at the first or last one. The loop is bounded by n, so
// a menu with nothing to choose ends it with the hot item unchanged.
void menu_window::step(int direction) {
    int n = int(items_.size());
    int i = hot_;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (choosable(i)) {
            set_hot(i);
            return;
        }
    }
}

void menu_window::OnKeyDown(UINT key, UINT, UINT) {
    switch (key) {
    case VK_ESCAPE: DestroyWindow(); return;
    case VK_UP: step(-1); return;
    case VK_DOWN: step(1); return;
    // Clearing the hot item first makes step begin at the matching end of the list.
    case VK_HOME: set_hot(-1), step(1); return;
    case VK_END: set_hot(-1), step(-1); return;
    case VK_RETURN:
    case VK_SPACE:
        if (hot_ >= 0) choose(hot_);
        return;
    default: return;
    }
}

void menu_window::choose(int i) {
    // The id and owner are copied out first, because the members are gone once DestroyWindow
    // returns. The owner is looked up afterwards, as it may no longer exist, and the command is
    // posted so that it runs after this input has been handled.
    UINT_PTR id = items_[size_t(i)].id;
    HWND owner = owner_;
    window_system* sys = window_system::get();
    DestroyWindow(); // deletes this
    if (sys && sys->find(owner)) sys->post(owner, WM_COMMAND, MAKEWPARAM(unsigned(id), 0), 0);
}

void menu_window::OnDestroy() {
    if (open_one == this) open_one = nullptr;
}

void menu_window::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, GetSysColor(COLOR_MENU));
    draw_popup_frame(dc, client);
    dc.SelectObject(menu_font());
    dc.SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < items_.size(); ++i) {
        const CMenu::item& it = items_[i];
        CRect r = rects_[i];
        if (!dc.RectVisible(r)) continue;
        if (it.flags & MF_SEPARATOR) {
            // The separator is a two-pixel groove: in a row 9 high with its top at 0, the dark
            // line is at y = 3 and the light one at 4.
            int y = r.top + r.Height() / 2 - 1;
            dc.FillSolidRect(CRect(r.left + 1, y, r.right - 1, y + 1), GetSysColor(COLOR_BTNSHADOW));
            dc.FillSolidRect(CRect(r.left + 1, y + 1, r.right - 1, y + 2), GetSysColor(COLOR_BTNHIGHLIGHT));
            continue;
        }
        bool hot = int(i) == hot_;
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (hot) dc.FillSolidRect(r, GetSysColor(COLOR_HIGHLIGHT));
        COLORREF ink = grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        // Named, so that the lambda below may capture them.
        std::pair<CString, CString> parts = split_tab(it.text);
        const CString& left = parts.first;
        const CString& right = parts.second;
        CRect text(text_x_[i], r.top, r.right - right_margin, r.bottom);
        auto draw = [&](int dx, COLORREF c) {
            dc.SetTextColor(c);
            CRect t = text;
            t.OffsetRect(dx, dx);
            dc.DrawText(left, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            if (!right.IsEmpty()) dc.DrawText(right, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        };
        // Greyed text gets a light copy one pixel right and down, drawn first so the grey ink lies
        // on top and looks engraved. On the highlight bar the copy is left out.
        if (grey && !hot) draw(1, GetSysColor(COLOR_BTNHIGHLIGHT));
        draw(0, ink);
        if (it.flags & MF_CHECKED) draw_check_mark(dc, CRect(r.left, r.top, text_x_[i], r.bottom), ink);
    }
}

} // namespace qv::gui
