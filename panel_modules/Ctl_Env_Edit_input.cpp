// The envelope editor's mouse, keys and idle repeats.
#include "panel_modules/Ctl_Env_Edit.h"

#include "document/CVisualOb.h"
#include "framework/gui/CWnd.h"
#include "framework/gui/window_constants.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int env_margin = 10;         // dragging into it scrolls by itself
constexpr int env_zoom_buttons_w = 24; // at the top right
constexpr int env_zoom_buttons_h = 12;
constexpr unsigned env_key_repeat_flag = 0x4000;

bool env_key_back() {
    // GetKeyState returns a negative value while the key is held down.
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
}
} // namespace

Ctl_Env_Edit::widget_size Ctl_Env_Edit::SizeOf(CVisualOb* widget) {
    const CRect r = widget->GetClientRect();
    // The lower limits let callers divide by the width and by half the height even when the widget
    // has no area.
    return {std::max(r.Width(), 1), std::max(r.Height(), 2)};
}

int Ctl_Env_Edit::HitTest(CVisualOb* widget, int x, int y) const {
    if (!widget) return -1;
    const widget_size s = SizeOf(widget);
    // Where squares overlap, the breakpoint with the lowest index wins.
    for (size_t i = 0; i < points_.size(); ++i) {
        const int px = static_cast<int>(std::lround(ScreenX(points_[i].time, s.w)));
        const int py = static_cast<int>(std::lround(ScreenY(points_[i].level, s.h)));
        if (x >= px - 3 && x < px + 4 && y >= py - 3 && y < py + 4) return static_cast<int>(i);
    }
    return -1;
}

void Ctl_Env_Edit::OnLButtonDown(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget) return;
    repeat_ = repeat_none;
    last_x_ = x;
    last_y_ = y;
    dragging_ = false;
    const widget_size s = SizeOf(widget);
    // With the mouse captured, the drag goes on when the pointer leaves the widget, and
    // OnMouseMove uses the capture to tell that a press is under way.
    widget->SetCapture();
    // Breakpoints are tested before the zoom buttons, so one lying beneath them can still be
    // grabbed. A press that hits neither leaves dragging_ false, and moving then pans the graph.
    if (const int hit = HitTest(widget, x, y); hit >= 0) {
        dragging_ = true;
        Select(hit);
        // Each idle call scrolls by 5 pixels' worth of time: 0.05 seconds with a span of 3 on a
        // width of 300.
        drag_step_ = span_ * 5.0f / static_cast<float>(s.w);
        return;
    }
    if (y >= env_zoom_buttons_h || x <= s.w - env_zoom_buttons_w) return;
    // The right half zooms out and the left half zooms in: on a width of 100, x from 77 to 88
    // zooms in and x from 89 zooms out. OnIdle repeats the step while the button is held.
    if (x > s.w - env_zoom_buttons_w / 2) {
        span_ *= zoom_out_factor;
        repeat_ = repeat_zoom_out;
    } else {
        span_ *= zoom_in_factor;
        repeat_ = repeat_zoom_in;
    }
    Repaint();
    RequestIdleCalls();
}

void Ctl_Env_Edit::OnMouseMove(CVisualOb* widget, unsigned, int x, int y) {
    if (!widget || widget->GetCapture() != widget) return;
    const widget_size s = SizeOf(widget);
    const float per_pixel = span_ / static_cast<float>(s.w);
    if (!dragging_) {
        // Time 0 can be pulled no further right than the margin. With a span of 3 on a width of
        // 300, scroll_ stops at 0.1.
        scroll_ = std::min(scroll_ + static_cast<float>(x - last_x_) * per_pixel, per_pixel * env_margin);
        last_x_ = x;
        last_y_ = y;
        Repaint();
        return;
    }
    // Scrolling starts on the move that enters the margin, so the idle calls are requested once
    // per entry. A press that begins inside the margin doesn't scroll until the pointer has left
    // it and come back.
    if (x < env_margin && last_x_ >= env_margin) {
        repeat_ = repeat_drag_left;
        RequestIdleCalls();
    } else if (x > s.w - env_margin && last_x_ < s.w - env_margin + 1) {
        repeat_ = repeat_drag_right;
        RequestIdleCalls();
    } else if (x > env_margin && x < s.w - env_margin + 1) {
        repeat_ = repeat_none;
    }
    if (current_ >= 0) {
        // This is ScreenX solved for the time. Horizontally the breakpoint goes to the pointer,
        // while vertically it follows the distance moved since the last event.
        const float time = static_cast<float>(x) * per_pixel - scroll_;
        MoveBreakpoint(time - points_[static_cast<size_t>(current_)].time,
                       static_cast<float>(y - last_y_) / (static_cast<float>(s.h) * 0.5f));
    }
    Repaint();
    last_x_ = x;
    last_y_ = y;
    SendSegments();
}

void Ctl_Env_Edit::OnLButtonUp(CVisualOb*, unsigned, int, int) {
    CancelIdleCalls();
    repeat_ = repeat_none;
    if (!dragging_) return;
    dragging_ = false;
    StoreText();
}

bool Ctl_Env_Edit::RepeatDrag(float step) {
    if (current_ < 0) return true;
    env_point& p = points_[static_cast<size_t>(current_)];
    const float a = PreviousTime(current_), b = NextTime(current_);
    const float to = std::clamp(p.time + step, std::min(a, b), std::max(a, b));
    // Measured after the clamp, so the graph stops scrolling once the breakpoint reaches its
    // neighbour. Going from 1.0 to 1.05 takes 0.05 off scroll_, and their sum, which fixes the
    // screen position, stays the same.
    const float moved = to - p.time;
    if (moved == 0.0f) return true;
    p.time = to;
    scroll_ -= moved; // the breakpoint stays under the mouse
    NotifySegmentParameters();
    Repaint();
    return true;
}

bool Ctl_Env_Edit::OnIdle() {
    switch (repeat_) {
    case repeat_zoom_out: span_ *= zoom_out_factor; break;
    case repeat_zoom_in: span_ *= zoom_in_factor; break;
    case repeat_drag_left: return RepeatDrag(-drag_step_);
    case repeat_drag_right: return RepeatDrag(drag_step_);
    default: return false;
    }
    Repaint();
    return true;
}

void Ctl_Env_Edit::OnKeyDown(CVisualOb* widget, unsigned key, unsigned, unsigned flags) {
    // Holding a key down counts as one press, so the text isn't stored again for each automatic
    // repeat.
    if (!widget || (flags & env_key_repeat_flag)) return;
    const int n = static_cast<int>(points_.size());
    if (key == VK_TAB) {
        // With nothing selected, Tab goes to the first breakpoint and, with Shift or Control, to
        // the last. There is no wrapping: a step past either end leaves the selection alone.
        const int to = env_key_back() ? (current_ < 0 ? n - 1 : current_ - 1) : current_ + 1;
        if (to >= 0 && to < n) Select(to);
        return;
    }
    if (current_ < 0) return;
    const widget_size s = SizeOf(widget);
    // One key press moves by one pixel, so the steps get finer as the user zooms in: 0.01 seconds
    // for a span of 3 on a width of 300, and a level of 0.02 on a height of 100.
    const float second = span_ / static_cast<float>(s.w), level = 1.0f / (static_cast<float>(s.h) * 0.5f);
    switch (key) {
    case VK_LEFT: MoveBreakpoint(-second, 0.0f); break;
    case VK_RIGHT: MoveBreakpoint(second, 0.0f); break;
    // MoveBreakpoint subtracts the level step, so going up takes a negative one.
    case VK_UP: MoveBreakpoint(0.0f, -level); break;
    case VK_DOWN: MoveBreakpoint(0.0f, level); break;
    default: return;
    }
    StoreText();
}
