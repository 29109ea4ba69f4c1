/*
 * Turns mouse, timer and key input into a position and tells the parent about it. Handlers work
 * out a new position and pass it to move(), which stores it through SetPos(), sends the scroll
 * message and reports whether the control survived the parent's handler. centre_of() maps
 * positions to pixels and position_at() maps pixels back; painting and hit testing share that
 * geometry. drag_ decides what a mouse move, a timer tick and a release mean, so it is set on the
 * press and cleared before the capture is given up.
 */
#include "framework/gui/CSliderCtrl.h"

#include "framework/gui/control_drawing.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

#include <algorithm>

namespace {
constexpr UINT_PTR page_timer = 0x7B1;
constexpr UINT first_repeat_ms = 400, next_repeat_ms = 100;
// The thumb: its length along the channel and its width across.
constexpr int thumb_length = 11, thumb_width = 20, end_margin = 8, tick_length = 4;

// Lets the layout be written once in along/across terms: (7, 13, 93, 17) stays as it is when
// horizontal and becomes left 13, top 7, right 17, bottom 93 when vertical.
CRect oriented(bool vertical, int along0, int across0, int along1, int across1) {
    return vertical ? CRect(across0, along0, across1, along1) : CRect(along0, across0, along1, across1);
}
} // namespace

bool CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CWnd::Create("", "", style | WS_CHILD, rect, parent, id);
}

// The position is pulled into the new range without telling the parent. Without redraw, the old
// picture stays until something else repaints the control.
void CSliderCtrl::SetRange(int min, int max, bool redraw) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    if (redraw) Invalidate(false);
}

void CSliderCtrl::SetPos(int pos) {
    int p = std::clamp(pos, min_, max_);
    // Compared after clamping, so asking for 150 while already at a high bound of 100 repaints
    // nothing.
    if (p == pos_) return;
    pos_ = p;
    Invalidate(false);
}

void CSliderCtrl::SetTicFreq(int frequency) {
    // A frequency below 1 would keep the loop in tick_positions() from advancing.
    tick_frequency_ = std::max(1, frequency);
    Invalidate(false);
}

int CSliderCtrl::SetLineSize(int size) {
    int old = line_;
    line_ = std::max(1, size);
    return old;
}

int CSliderCtrl::SetPageSize(int size) {
    // The old size is the effective one: with the range 0 to 100 and no size set, it answers 20.
    // From here on the page no longer follows the range.
    int old = GetPageSize();
    page_ = std::max(1, size);
    return old;
}

std::vector<int> CSliderCtrl::tick_positions() const {
    std::vector<int> ticks{min_};
    // Range 0 to 10 with frequency 4 gives 0, 4, 8 and then 10 from the line below. The loop
    // counts in long long so that a high bound near the int limit cannot overflow it.
    if (GetStyle() & TBS_AUTOTICKS)
        for (long long p = (long long)min_ + tick_frequency_; p < max_; p += tick_frequency_) ticks.push_back(int(p));
    if (max_ != min_) ticks.push_back(max_);
    return ticks;
}

int CSliderCtrl::track_start() const { return end_margin; }

int CSliderCtrl::track_end() const {
    CRect r;
    GetClientRect(&r);
    // The last pixel a thumb centre may take: a length of 100 gives 91. A control too short for
    // its margins gets an empty span, not a negative one.
    return std::max(track_start(), (vertical() ? r.Height() : r.Width()) - end_margin - 1);
}

int CSliderCtrl::centre_of(int pos) const {
    // Equal bounds would divide by zero below. Otherwise, with a track from 8 to 91, position 50
    // of 0 to 100 lies at 8 + 50 * 83 / 100 = 49.
    if (max_ == min_) return track_start();
    long long span = track_end() - track_start();
    return track_start() + int(((long long)pos - min_) * span / ((long long)max_ - min_));
}

int CSliderCtrl::position_at(int a) const {
    int span = track_end() - track_start();
    if (span <= 0) return min_;
    long long range = (long long)max_ - min_;
    // Adding half the span rounds to the nearest position: on that same track, pixel 50 gives (42
    // * 100 + 41) / 83 = 51. Pixels outside the track give values beyond the bounds, which the
    // clamp brings back.
    long long p = min_ + ((long long)(a - track_start()) * range + span / 2) / span;
    return int(std::clamp<long long>(p, min_, max_));
}

void CSliderCtrl::GetChannelRect(CRect* r) const {
    CRect c;
    GetClientRect(&c);
    int across = (vertical() ? c.Width() : c.Height()) / 2;
    *r = oriented(vertical(), track_start() - 1, across - 2, track_end() + 2, across + 2);
}

void CSliderCtrl::GetThumbRect(CRect* r) const {
    CRect c;
    GetClientRect(&c);
    int across = (vertical() ? c.Width() : c.Height()) / 2;
    // The thumb runs from mid - 5 up to, but not including, mid + 6: 11 pixels with the centre in
    // the middle.
    int mid = centre_of(pos_);
    *r = oriented(vertical(), mid - thumb_length / 2, across - thumb_width / 2, mid + thumb_length / 2 + 1,
                  across + thumb_width / 2);
}

void CSliderCtrl::notify(UINT code) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // Only the two thumb codes carry the position, cut to 16 bits, so -1 arrives as 0xFFFF. For
    // other codes the parent has to ask GetPos().
    unsigned pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? unsigned(pos_) & 0xFFFF : 0;
    parent->SendMessage(vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), LPARAM(GetSafeHwnd()));
}

bool CSliderCtrl::move(int pos, UINT code) {
    // The parent's handler runs inside notify() and may destroy this control, so the handle is
    // taken beforehand. After a false answer no member may be touched.
    HWND me = GetSafeHwnd();
    SetPos(pos);
    notify(code);
    return qv::gui::still_there(me, this);
}

void CSliderCtrl::OnLButtonDown(UINT, CPoint p) {
    HWND me = GetSafeHwnd();
    if (GetFocus() != this) SetFocus();
    // Changing the focus runs other windows' handlers, which may destroy this control.
    if (!qv::gui::still_there(me, this)) return;
    pointer_ = p;
    CRect thumb;
    GetThumbRect(&thumb);
    SetCapture();
    if (thumb.PtInRect(p)) {
        drag_ = drag::thumb;
        // Keeping the distance from the centre stops the thumb from jumping: grabbed 3 pixels off
        // centre, it stays 3 pixels off during the drag.
        grab_offset_ = along(p) - centre_of(pos_);
        return;
    }
    drag_ = drag::page;
    // The direction is fixed at the press, so a pointer that later crosses the thumb stops the
    // paging and does not reverse it.
    page_direction_ = along(p) < centre_of(pos_) ? -1 : 1;
    page_towards_pointer();
    if (qv::gui::still_there(me, this)) SetTimer(page_timer, first_repeat_ms);
}

void CSliderCtrl::page_towards_pointer() {
    int target = position_at(along(pointer_));
    // Paging stops once the thumb reached the pointer.
    if (page_direction_ < 0 ? pos_ <= target : pos_ >= target) return;
    int step = GetPageSize() * page_direction_;
    // The last page is cut short at the pointer: from 40 with a page of 20 and the target 53, the
    // thumb goes to 53, not 60.
    int next = page_direction_ < 0 ? std::max(target, pos_ + step) : std::min(target, pos_ + step);
    move(next, page_direction_ < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

void CSliderCtrl::OnTimer(UINT_PTR id) {
    if (id != page_timer) return;
    // The drag can end inside the first page's notification, after which OnLButtonDown still
    // starts the timer. That leftover timer is stopped here.
    if (drag_ != drag::page) {
        KillTimer(page_timer);
        return;
    }
    // Rearmed before paging, because the control may be gone once page_towards_pointer() returns.
    SetTimer(page_timer, next_repeat_ms);
    page_towards_pointer();
}

void CSliderCtrl::OnMouseMove(UINT, CPoint p) {
    // Recorded outside a thumb drag too, since paging aims at the latest pointer on each tick.
    pointer_ = p;
    if (drag_ != drag::thumb) return;
    int pos = position_at(along(p) - grab_offset_);
    if (pos != pos_) move(pos, TB_THUMBTRACK);
}

void CSliderCtrl::OnLButtonUp(UINT, CPoint p) {
    if (drag_ == drag::none) return;
    HWND me = GetSafeHwnd();
    drag was = drag_;
    // Cleared before the capture is released: OnCaptureChanged() then finds no drag and does not
    // send a second TB_ENDTRACK.
    drag_ = drag::none;
    KillTimer(page_timer);
    if (GetCapture() == this) ReleaseCapture();
    if (was == drag::thumb) {
        pointer_ = p;
        if (!move(position_at(along(p) - grab_offset_), TB_THUMBPOSITION)) return;
    }
    if (qv::gui::still_there(me, this)) notify(TB_ENDTRACK);
}

// When another window takes the capture, the drag ends where it is: the position stays and
// TB_ENDTRACK goes out, without a TB_THUMBPOSITION.
void CSliderCtrl::OnCaptureChanged(CWnd* next) {
    if (next == this || drag_ == drag::none) return;
    drag_ = drag::none;
    KillTimer(page_timer);
    notify(TB_ENDTRACK);
}

void CSliderCtrl::OnKeyDown(UINT key, UINT, UINT) {
    int pos = pos_;
    UINT code = 0;
    switch (key) {
    case VK_UP:
    case VK_LEFT: pos -= line_, code = TB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: pos += line_, code = TB_LINEDOWN; break;
    case VK_PRIOR: pos -= GetPageSize(), code = TB_PAGEUP; break;
    case VK_NEXT: pos += GetPageSize(), code = TB_PAGEDOWN; break;
    case VK_HOME: pos = min_, code = TB_TOP; break;
    case VK_END: pos = max_, code = TB_BOTTOM; break;
    default: return;
    }
    // Set before move(), after which the control may be gone. A key pressed at a bound still tells
    // the parent, although the position stays.
    key_moved_ = true;
    move(int(std::clamp<long long>(pos, min_, max_)), code);
}

void CSliderCtrl::OnKeyUp(UINT, UINT, UINT) {
    // A held key repeats OnKeyDown() many times but ends in a single TB_ENDTRACK.
    if (!key_moved_) return;
    key_moved_ = false;
    notify(TB_ENDTRACK);
}

void CSliderCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The whole client area is filled here because OnEraseBkgnd() leaves the background alone.
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    bool v = vertical();
    CRect channel;
    GetChannelRect(&channel);
    CRect inside = qv::gui::draw_edge(dc, channel, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.FillSolidRect(inside, GetSysColor(COLOR_WINDOW));

    DWORD style = GetStyle();
    if (!(style & TBS_NOTICKS)) {
        int across = (v ? client.Width() : client.Height()) / 2;
        // "Before" is above or left of the channel, "after" below or right. TBS_BOTH gives both
        // sides whatever TBS_LEFT says.
        bool before = (style & TBS_LEFT) || (style & TBS_BOTH), after = !(style & TBS_LEFT) || (style & TBS_BOTH);
        COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        for (int t : tick_positions()) {
            int a = centre_of(t);
            if (after) {
                // Ticks start 2 pixels clear of the thumb: with the middle at 20 they cover 32 to
                // 36 on this side and 4 to 8 on the other.
                int c = across + thumb_width / 2 + 2;
                dc.FillSolidRect(oriented(v, a, c, a + 1, c + tick_length), ink);
            }
            if (before) {
                int c = across - thumb_width / 2 - 2 - tick_length;
                dc.FillSolidRect(oriented(v, a, c, a + 1, c + tick_length), ink);
            }
        }
    }
    CRect thumb;
    GetThumbRect(&thumb);
    qv::gui::draw_button_face(dc, thumb, false);
    if (!IsWindowEnabled()) {
        CRect grip = thumb;
        grip.DeflateRect(3, 3);
        dc.FillSolidRect(grip, GetSysColor(COLOR_3DLIGHT));
    }
    if (GetFocus() == this) qv::gui::draw_focus_rect(dc, client, GetSysColor(COLOR_BTNTEXT));
}
