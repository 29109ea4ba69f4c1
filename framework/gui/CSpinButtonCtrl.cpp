/*
 * Steps a number up and down from the buttons, the repeat timer and the arrow keys, its own or
 * those of a buddy edit box. All of these go through step(), which takes over the buddy's text,
 * asks the parent, wraps or clamps, writes the text back and announces the result. stepped_
 * remembers that an end message is owed, and end_steps() sends it once however the stepping ends.
 * Parent handlers run inside step() and may destroy the control, so its answer must be checked
 * before members are used again.
 */
#include "framework/gui/CSpinButtonCtrl.h"

#include "framework/gui/CEdit.h"
#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr UINT_PTR repeat_timer = 0x5B1;
constexpr UINT first_repeat_ms = 400, next_repeat_ms = 50;
} // namespace

bool CSpinButtonCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CWnd::Create("", "", style | WS_CHILD, rect, parent, id);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    lower_ = std::min(lower, upper);
    upper_ = std::max(lower, upper);
    // The buddy's text is not rewritten here. GetPos32() clamps whatever it reads there, so the
    // answer keeps to the new range anyway.
    pos_ = std::clamp(pos_, lower_, upper_);
    Invalidate(false);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    lower = lower_;
    upper = upper_;
}

// Each bound keeps its low 16 bits: -5 to 100 gives 0xFFFB0064. Wider bounds need GetRange32().
DWORD CSpinButtonCtrl::GetRange() const { return DWORD((unsigned(lower_) & 0xFFFF) << 16 | (unsigned(upper_) & 0xFFFF)); }

int CSpinButtonCtrl::SetPos32(int pos) {
    // This is the stored position; text typed into the buddy since the last step is not looked at,
    // and is then overwritten.
    int old = pos_;
    pos_ = std::clamp(pos, lower_, upper_);
    write_buddy();
    return old;
}

int CSpinButtonCtrl::GetPos32() const {
    // The buddy's text is what the user sees: it counts once typed into.
    CWnd* buddy = GetBuddy();
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT)) return pos_;
    CString text;
    buddy->GetWindowText(text);
    const char* s = text.c_str();
    char* end = nullptr;
    // Reading stops at the first character that is no digit, so "42 px" counts as 42. Text with no
    // leading number, or none at all, falls back to the stored position, and 250 in a range up to
    // 100 counts as 100.
    long v = std::strtol(s, &end, 10);
    if (end == s) return pos_;
    return int(std::clamp<long>(v, lower_, upper_));
}

// Lets a step count from what the user typed. The text itself is left as it is.
void CSpinButtonCtrl::read_buddy() { pos_ = GetPos32(); }

void CSpinButtonCtrl::write_buddy() {
    CWnd* buddy = GetBuddy();
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT)) return;
    // Room enough for the longest int, "-2147483648", with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", pos_);
    buddy->SetWindowText(text);
}

// The buddy is kept as a handle and looked up at each use, so callers test the result for null.
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(buddy_); }

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    CWnd* old = GetBuddy();
    // Detaching comes first so that setting the same buddy again ends with it attached.
    if (old) attach_buddy(old, false);
    buddy_ = buddy ? buddy->GetSafeHwnd() : 0;
    if (buddy) {
        attach_buddy(buddy, true);
        write_buddy();
    }
    return old;
}

void CSpinButtonCtrl::attach_buddy(CWnd* buddy, bool attach) {
    if (auto* edit = dynamic_cast<CEdit*>(buddy)) {
        // An edit box sends its arrow keys to the control named in up_down_. Detaching clears that
        // only while it still names this control, so a second up-down control that took the box
        // over keeps it.
        if (attach && (GetStyle() & UDS_ARROWKEYS)) edit->up_down_ = GetSafeHwnd();
        else if (edit->up_down_ == GetSafeHwnd()) edit->up_down_ = 0;
    }
}

void CSpinButtonCtrl::OnDestroy() {
    // Otherwise the edit box would go on holding the handle of a destroyed control.
    if (CWnd* buddy = GetBuddy()) attach_buddy(buddy, false);
    buddy_ = 0;
}

// The two halves meet without overlap, and an odd pixel goes to the lower or right one: a height
// of 21 gives 0 to 10 for up and 10 to 21 for down.
CRect CSpinButtonCtrl::half(int direction) const {
    CRect r;
    GetClientRect(&r);
    if (horizontal()) {
        int mid = r.left + r.Width() / 2;
        return direction > 0 ? CRect(mid, r.top, r.right, r.bottom) : CRect(r.left, r.top, mid, r.bottom);
    }
    int mid = r.top + r.Height() / 2;
    return direction > 0 ? CRect(r.left, r.top, r.right, mid) : CRect(r.left, mid, r.right, r.bottom);
}

int CSpinButtonCtrl::direction_at(CPoint p) const {
    if (half(1).PtInRect(p)) return 1;
    if (half(-1).PtInRect(p)) return -1;
    return 0;
}

bool CSpinButtonCtrl::step(int direction) {
    HWND me = GetSafeHwnd();
    read_buddy();
    NMUPDOWN nm;
    nm.iPos = pos_;
    nm.iDelta = direction;
    // A refusal leaves the position and stepped_ alone, so it owes no end message by itself. The
    // answer is still true while the control exists, which keeps a held button repeating.
    if (qv::gui::notify_parent(this, nm.hdr, UDN_DELTAPOS) != 0) return qv::gui::still_there(me, this);
    if (!qv::gui::still_there(me, this)) return false;
    // The delta is read back from the structure after the parent has answered, not taken from the
    // argument.
    int next = pos_ + nm.iDelta;
    // Wrapping lands on the opposite bound however far the step overshoots: in 0 to 100, 98 plus 5
    // gives 0. Without UDS_WRAP it gives 100.
    if (next > upper_) next = GetStyle() & UDS_WRAP ? lower_ : upper_;
    if (next < lower_) next = GetStyle() & UDS_WRAP ? upper_ : lower_;
    if (next != pos_) {
        pos_ = next;
        write_buddy();
        if (!qv::gui::still_there(me, this)) return false;
    }
    // Set before the message, so that a release handled while the parent runs still sends the end.
    // The parent is told even when a bound kept the position unchanged.
    stepped_ = true;
    if (CWnd* parent = GetParent())
        parent->SendMessage(horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, unsigned(pos_) & 0xFFFF),
                            LPARAM(me));
    return qv::gui::still_there(me, this);
}

void CSpinButtonCtrl::end_steps() {
    KillTimer(repeat_timer);
    // The flags are cleared before sending, so a nested or second call sends nothing more. The
    // message comes last because its handler may destroy the control.
    bool owed = stepped_;
    stepped_ = false;
    if (held_) {
        held_ = 0;
        Invalidate(false);
    }
    if (owed)
        if (CWnd* parent = GetParent())
            parent->SendMessage(horizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, unsigned(pos_) & 0xFFFF),
                                LPARAM(GetSafeHwnd()));
}

void CSpinButtonCtrl::OnLButtonDown(UINT, CPoint p) {
    int d = direction_at(p);
    if (!d) return;
    // The button state and the capture are in place before step(), whose handlers may already end
    // the press.
    held_ = d;
    inside_ = true;
    SetCapture();
    Invalidate(false);
    if (!step(d)) return;
    SetTimer(repeat_timer, first_repeat_ms);
}

void CSpinButtonCtrl::OnMouseMove(UINT, CPoint p) {
    if (!held_) return;
    // Sliding off the held button pauses the repeat and lifts the button; sliding back resumes
    // both.
    bool inside = direction_at(p) == held_;
    if (inside == inside_) return;
    inside_ = inside;
    Invalidate(false);
}

void CSpinButtonCtrl::OnLButtonUp(UINT, CPoint) {
    if (!held_) return;
    // Releasing the capture can already end the steps through OnCaptureChanged(). The call below
    // then finds nothing held and nothing owed.
    if (GetCapture() == this) ReleaseCapture();
    end_steps();
}

void CSpinButtonCtrl::OnCaptureChanged(CWnd* next) {
    if (next != this && held_) end_steps();
}

void CSpinButtonCtrl::OnTimer(UINT_PTR id) {
    if (id != repeat_timer || !held_) return;
    // The first repeat waits 400 ms, later ones 50 ms. The timer keeps running while the pointer
    // is off the button.
    SetTimer(repeat_timer, next_repeat_ms);
    if (inside_) step(held_);
}

void CSpinButtonCtrl::step_from_buddy(int direction) {
    // The edit box may be enabled while this control is disabled, so its keys are checked here.
    if (IsWindowEnabled()) step(direction);
}

void CSpinButtonCtrl::buddy_keys_released() { end_steps(); }

void CSpinButtonCtrl::OnKeyDown(UINT key, UINT, UINT) {
    if (!(GetStyle() & UDS_ARROWKEYS)) return;
    bool up = horizontal() ? key == VK_RIGHT : key == VK_UP;
    bool down = horizontal() ? key == VK_LEFT : key == VK_DOWN;
    if (up || down) step(up ? 1 : -1);
}

void CSpinButtonCtrl::OnKeyUp(UINT key, UINT, UINT) {
    // Safe to call for keys that never stepped: nothing is sent unless stepped_ is set.
    if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) end_steps();
}

void CSpinButtonCtrl::OnPaint() {
    CPaintDC dc(this);
    bool enabled = IsWindowEnabled();
    for (int d : {1, -1}) {
        CRect r = half(d);
        bool pressed = held_ == d && inside_;
        qv::gui::draw_button_face(dc, r, pressed);
        // The arrow moves one pixel with the pressed face.
        if (pressed) r.OffsetRect(1, 1);
        using qv::gui::arrow_direction;
        arrow_direction a = horizontal() ? (d > 0 ? arrow_direction::right : arrow_direction::left)
                                         : (d > 0 ? arrow_direction::up : arrow_direction::down);
        qv::gui::draw_arrow(dc, r, a, enabled);
    }
}
