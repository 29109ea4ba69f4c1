/*
 * Runs an edit box: model_ holds the text, caret and selection, and the handlers turn keys, mouse
 * and clipboard into changes of it. Edits by the user go through editable() and end in changed(),
 * which copies the text to the window, scrolls, repaints and tells the parent; caret moves by key
 * or mouse end in caret_moved(). Hit testing, scrolling and painting share scroll_ and
 * text_area(), so they must keep mapping text to pixels alike. Since the parent may destroy the
 * box when told of something, each notification comes last in its handler.
 */
#include "framework/gui/CEdit.h"

#include "framework/gui/CSpinButtonCtrl.h"
#include "framework/gui/clipboard.h"
#include "framework/gui/control_drawing.h"
#include "framework/gui/font_face.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

#include <algorithm>

namespace {
constexpr UINT_PTR caret_timer = 0xED17;
constexpr UINT caret_blink_ms = 530;

// Encodes one code point; a lone surrogate becomes U+FFFD and a value beyond 0x10FFFF gives an
// empty string. For example 0xE9 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string utf8(uint32_t c) {
    std::string s;
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}
} // namespace

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // The static registers the window class once, at the first box made.
    static const CString cls = qv::gui::register_window_class(0, IDC_IBEAM);
    return CWnd::Create(cls, "", style | WS_CHILD, rect, parent, id);
}

LRESULT CEdit::WindowProc(UINT message, WPARAM w, LPARAM l) {
    if (message == WM_SETTEXT) {
        // The model is loaded before the base class stores the text, and changed(false) then
        // neither stores it again nor sets the modified mark. A null pointer counts as an empty
        // text.
        model_.set_text(l ? reinterpret_cast<const char*>(l) : "");
        scroll_ = CPoint();
        modified_ = false;
        CWnd::WindowProc(message, w, l);
        changed(false);
        return 1;
    }
    return CWnd::WindowProc(message, w, l);
}

// Calls the base default handling directly: a WM_SETTEXT sent to the box would come back through
// WindowProc, reload the model and clear the scroll and the modified mark.
void CEdit::store_text() { CWnd::DefWindowProc(WM_SETTEXT, 0, LPARAM(model_.text().c_str())); }

// A caller that passes false must have stored the text in the window itself, as WindowProc and
// ReplaceSel do.
void CEdit::changed(bool by_user) {
    if (by_user) {
        store_text();
        modified_ = true;
    }
    ScrollCaret();
    Invalidate(false);
    restart_caret();
    qv::gui::notify_parent(this, EN_CHANGE); // last: the parent may destroy the box
}

void CEdit::caret_moved() {
    ScrollCaret();
    Invalidate(false);
    restart_caret();
}

void CEdit::insert(std::string_view s) {
    if (editable() && model_.replace_selection(s)) changed(true);
}

int CEdit::width_of(std::string_view text) const {
    CFont* f = qv::gui::control_font(this);
    return f && f->face() ? f->face()->text_width(text) : 0;
}

// At least 1 even without a font, because position_at divides by it.
int CEdit::line_height() const {
    CFont* f = qv::gui::control_font(this);
    if (!f || !f->face()) return 1;
    const qv::gui::face_metrics& m = f->face()->metrics();
    return std::max(1, m.ascent + m.descent);
}

CRect CEdit::text_area() const {
    CRect r;
    GetClientRect(&r);
    r.left += left_margin_;
    // Margins wider than the client leave an empty area, not one turned inside out.
    r.right = std::max(r.left, r.right - right_margin_);
    return r;
}

int CEdit::position_at(CPoint p) const {
    CRect a = text_area();
    int lh = line_height();
    // Division rounds towards zero, so a point above the text needs one line less: with lines of
    // 16 pixels, -5 / 16 is 0 and becomes -1.
    int line = multi_line() ? (p.y - a.top + scroll_.y) / lh - (p.y - a.top + scroll_.y < 0 ? 1 : 0) : 0;
    return model_.position_in_line(line, p.x - a.left + scroll_.x,
                                   [this](std::string_view t) { return width_of(t); });
}

void CEdit::ScrollCaret() {
    CRect a = text_area();
    auto measure = [this](std::string_view t) { return width_of(t); };
    int cx = model_.x_of(model_.caret(), measure);
    // The caret is one pixel wide and must fit inside: with a width of 100, no scroll and the
    // caret at 130, scroll_.x becomes 31 and the caret lands on 99, the last column.
    if (cx - scroll_.x > a.Width() - 1) scroll_.x = cx - a.Width() + 1;
    if (cx < scroll_.x) scroll_.x = cx;
    if (multi_line()) {
        int lh = line_height(), cy = model_.line_of(model_.caret()) * lh;
        if (cy + lh - scroll_.y > a.Height()) scroll_.y = cy + lh - a.Height();
        // Checked after the bottom edge, so in a box lower than one line the top of the line wins.
        if (cy < scroll_.y) scroll_.y = cy;
    }
    scroll_.x = std::max(0, scroll_.x);
    scroll_.y = std::max(0, scroll_.y);
}

// Lights the caret and starts its blink period anew, so it stays visible while the user types or
// moves. Without the focus no timer is started.
void CEdit::restart_caret() {
    if (GetFocus() != this) return;
    caret_on_ = true;
    SetTimer(caret_timer, caret_blink_ms);
}

void CEdit::SetSel(int start, int end, bool no_scroll) {
    model_.select(start, end);
    if (!no_scroll) ScrollCaret();
    Invalidate(false);
    restart_caret();
}

void CEdit::GetSel(int& start, int& end) const {
    start = model_.sel_start();
    end = model_.sel_end();
}

// A change by the program: it works on read-only and disabled boxes too and leaves the modified
// mark as it was.
void CEdit::ReplaceSel(const char* text, bool) {
    if (model_.replace_selection(text ? text : "")) {
        store_text();
        changed(false);
    }
}

void CEdit::SetReadOnly(bool read_only) {
    // ModifyStyle takes the bits to remove first, then those to add.
    ModifyStyle(read_only ? 0 : ES_READONLY, read_only ? ES_READONLY : 0);
    Invalidate();
}

void CEdit::SetMargins(int left, int right) {
    left_margin_ = std::max(0, left);
    right_margin_ = std::max(0, right);
    ScrollCaret();
    Invalidate();
}

void CEdit::Copy() {
    if (model_.has_selection()) qv::gui::set_clipboard_text(CString(model_.selected()));
}

void CEdit::Cut() {
    // Checked before Copy, so a cut in a read-only box leaves the clipboard as it was.
    if (!editable() || !model_.has_selection()) return;
    Copy();
    Clear();
}

void CEdit::Clear() {
    if (editable() && model_.replace_selection({})) changed(true);
}

void CEdit::Paste() {
    // The view below points into this string, which must live until insert is done.
    CString text = qv::gui::clipboard_text();
    std::string_view t = text.view();
    if (!multi_line()) t = t.substr(0, t.find_first_of("\r\n")); // one line takes the first line
    insert(t);
}

void CEdit::OnChar(UINT ch, UINT repeat, UINT) {
    // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24.
    switch (ch) {
    case 1: SetSel(0, -1); return; // Ctrl+A
    case 3: Copy(); return;
    case 22: Paste(); return;
    case 24: Cut(); return;
    case 8:
        if (editable() && model_.backspace()) changed(true);
        return;
    case '\r':
        if (multi_line()) insert("\r\n");
        return;
    case '\t':
        if (multi_line()) insert("\t");
        return;
    default: break;
    }
    if (ch < 32 || ch == 127) return;
    std::string s;
    // Repeats are joined into one insert, so the parent hears one EN_CHANGE; a count of 0 still
    // types once.
    for (UINT i = 0; i < std::max(1u, repeat); ++i) s += utf8(ch);
    insert(s);
}

void CEdit::OnKeyDown(UINT key, UINT, UINT) {
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    auto measure = [this](std::string_view t) { return width_of(t); };
    int caret = model_.caret();
    const auto& line = model_.lines()[size_t(model_.line_of(caret))];
    if (key != VK_UP && key != VK_DOWN) desired_x_ = -1;
    switch (key) {
    case VK_LEFT:
        // With a selection, a plain arrow only drops it and goes to its edge; it does not step a
        // character further.
        if (model_.has_selection() && !shift) model_.move_caret(model_.sel_start(), false);
        else model_.move_caret(model_.previous(caret), shift);
        break;
    case VK_RIGHT:
        if (model_.has_selection() && !shift) model_.move_caret(model_.sel_end(), false);
        else model_.move_caret(model_.next(caret), shift);
        break;
    case VK_HOME: model_.move_caret(ctrl ? 0 : line.start, shift); break;
    case VK_END: model_.move_caret(ctrl ? int(model_.text().size()) : line.end, shift); break;
    case VK_UP:
    case VK_DOWN: {
        if (!multi_line()) {
            // The spin control is found by handle and checked for its type; when none answers, the
            // arrow does nothing.
            if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(up_down_)))
                spin->step_from_buddy(key == VK_UP ? 1 : -1);
            return;
        }
        if (desired_x_ < 0) desired_x_ = model_.x_of(caret, measure);
        int l = model_.line_of(caret) + (key == VK_UP ? -1 : 1);
        if (l < 0 || l >= int(model_.lines().size())) return;
        model_.move_caret(model_.position_in_line(l, desired_x_, measure), shift);
        break;
    }
    // Delete and Insert return instead of reaching caret_moved: changed() has done that work, and
    // its notification may have destroyed the box.
    case VK_DELETE:
        if (shift) Cut();
        else if (editable() && model_.delete_forward()) changed(true);
        return;
    case VK_INSERT:
        if (ctrl) Copy();
        else if (shift) Paste();
        return;
    default: return;
    }
    caret_moved();
}

void CEdit::OnKeyUp(UINT key, UINT, UINT) {
    if ((key == VK_UP || key == VK_DOWN) && !multi_line())
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(up_down_))) spin->buddy_keys_released();
}

void CEdit::OnLButtonDown(UINT flags, CPoint p) {
    // Taking the focus tells the parent, which may destroy the box, so the handle is kept to check
    // before any member is used.
    HWND me = GetSafeHwnd();
    if (GetFocus() != this) SetFocus();
    if (!qv::gui::still_there(me, this)) return;
    model_.move_caret(position_at(p), (flags & MK_SHIFT) != 0);
    dragging_ = true;
    // With the capture, moves and the release still arrive when the pointer leaves the box.
    SetCapture();
    desired_x_ = -1;
    caret_moved();
}

void CEdit::OnMouseMove(UINT, CPoint p) {
    if (!dragging_) return;
    int pos = position_at(p);
    if (pos == model_.caret()) return;
    model_.move_caret(pos, true);
    caret_moved();
}

void CEdit::OnLButtonUp(UINT, CPoint) {
    if (!dragging_) return;
    dragging_ = false;
    if (GetCapture() == this) ReleaseCapture();
}

// Once another window has the capture the release may not come here, so the drag ends now;
// otherwise later moves would go on selecting.
void CEdit::OnCaptureChanged(CWnd* next) {
    if (next != this) dragging_ = false;
}

void CEdit::OnSetFocus(CWnd*) {
    restart_caret();
    Invalidate(false);
    qv::gui::notify_parent(this, EN_SETFOCUS);
}

void CEdit::OnKillFocus(CWnd*) {
    KillTimer(caret_timer);
    caret_on_ = false;
    dragging_ = false;
    Invalidate(false);
    qv::gui::notify_parent(this, EN_KILLFOCUS);
}

void CEdit::OnTimer(UINT_PTR id) {
    if (id != caret_timer) return;
    caret_on_ = !caret_on_;
    Invalidate(false);
}

void CEdit::OnSize(UINT, int, int) {
    ScrollCaret();
    Invalidate(false);
}

UINT CEdit::OnGetDlgCode() {
    UINT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    // CDialog::PreTranslateMessage reads this answer: a multi-line box without ES_WANTRETURN loses
    // Enter to the default button. DLGC_WANTTAB is not asked for, so Tab moves the focus even from
    // a multi-line box.
    if (multi_line() && (GetStyle() & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
    return code;
}

void CEdit::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    bool enabled = IsWindowEnabled(), focused = GetFocus() == this;
    // OnEraseBkgnd paints nothing, so the whole client is filled here, before the clip shuts out
    // the margins.
    dc.FillSolidRect(client, GetSysColor(enabled && !IsReadOnly() ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.SelectObject(qv::gui::control_font(this));
    dc.SetBkMode(TRANSPARENT);
    CRect a = text_area();
    dc.IntersectClipRect(a);
    int lh = line_height();
    // A single line is centred: in an area 24 high, a line of 16 starts 4 pixels down.
    int top = a.top - scroll_.y + (multi_line() ? 0 : std::max(0, (a.Height() - lh) / 2));
    int left = a.left - scroll_.x;
    const std::string& text = model_.text();
    auto part = [&](int from, int to) { return std::string_view(text).substr(size_t(from), size_t(to - from)); };
    bool show_sel = model_.has_selection() && (focused || (GetStyle() & ES_NOHIDESEL));
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const auto& lines = model_.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        int y = top + int(i) * lh;
        if (y + lh <= a.top || y >= a.bottom) continue;
        const auto& l = lines[i];
        dc.SetTextColor(ink);
        dc.TextOut(left, y, part(l.start, l.end));
        if (!show_sel) continue;
        // The selection cut to this line: 3 to 12 on a line from 5 to 9 gives 5 to 9. The line is
        // already drawn in plain ink, and the selected part is painted over it.
        int s = std::max(model_.sel_start(), l.start), e = std::min(model_.sel_end(), l.end);
        if (s >= e) continue;
        // Both edges are measured from the start of the line, to match where the first drawing put
        // the characters.
        int sx = left + width_of(part(l.start, s)), ex = left + width_of(part(l.start, e));
        dc.FillSolidRect(CRect(sx, y, ex, y + lh), GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc.TextOut(sx, y, part(s, e));
    }
    if (focused && caret_on_) {
        int caret = model_.caret();
        int cx = left + model_.x_of(caret, [this](std::string_view t) { return width_of(t); });
        int cy = top + model_.line_of(caret) * lh;
        dc.FillSolidRect(CRect(cx, cy, cx + 1, cy + lh), GetSysColor(COLOR_WINDOWTEXT));
    }
}
