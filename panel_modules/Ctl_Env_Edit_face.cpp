// The envelope editor's face: the graph with its scales and zoom buttons,
// and the edit boxes of the current segment.
#include "panel_modules/Ctl_Env_Edit.h"

#include "document/CVisualOb.h"
#include "document/parameter_cug_xtra.h"
#include "document/visual_flags.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "framework/resources.h"
#include "panel/CGroup.h"
#include "panel/CMyEdit.h"
#include "panel/CMyTextLabel.h"
#include "panel/SkinFontSelection.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
const unsigned char env_zoom_png[] = {
#include "env_zoom_buttons.png.inc"
};
// Registers the picture during static initialisation, under the id that Paint later loads it by.
const qv::resource_registration env_zoom_face("BITMAP", Ctl_Env_Edit::IDB_ZOOM_BUTTONS, env_zoom_png,
                                              sizeof env_zoom_png);

constexpr COLORREF env_axis_colour = RGB(0, 100, 0), env_line_colour = RGB(0, 255, 0),
                   env_current_colour = RGB(255, 255, 255);
// More ticks than any widget has pixels: a span zoomed out that far draws no more.
constexpr int env_most_ticks = 100000;

// Only outlines the square, so the curve stays visible inside it. The right and bottom edges of a
// CRect are exclusive, which makes it 6 pixels wide and high.
void env_square(CDC* dc, int x, int y, COLORREF colour) {
    CBrush brush(colour);
    const CRect r(x - 3, y - 3, x + 3, y + 3);
    dc->FrameRect(&r, &brush);
}
} // namespace

// Picks the tick step from the pixels per second, f, then how many ticks make up about 50 pixels,
// rounded to a multiple of 5. With w 300 and span 3, f is 100, the step 0.1 and ticks 5, so k is 1
// and every fifth tick is labelled. At f 400 the ticks are 40 pixels apart, k comes to 0 and each
// tick gets a label.
Ctl_Env_Edit::time_scale Ctl_Env_Edit::TimeScale(int w, float span) {
    const double f = static_cast<double>(w) / static_cast<double>(span);
    const double step = f > 400.0 ? 0.01 : 0.1;
    // The clamp comes before the cast, as a very long span would give a number too large for an
    // int.
    const double ticks = std::clamp(50.0 / (step * f), 0.0, 1.0e6);
    const int k = (static_cast<int>(ticks) + 3) / 5;
    return {static_cast<float>(step), k == 0 ? 1 : 5 * k};
}

CVisualOb* Ctl_Env_Edit::CreateVisual(int view_kind) {
    CVisualOb* v = CUG::CreateVisual(view_kind);
    if (v) v->SetFlags(0x20, true);
    return v;
}

void Ctl_Env_Edit::PopulateVisual(CVisualOb* visual) {
    Ctl_SelfDrawing::PopulateVisual(visual);
    if (!visual) return;
    auto* group = new CGroup;
    group->SetFlags(VF_OWNED_BY_PARENT, true);
    group->SetTabOrder(1);
    // Flags each child as owned by its parent before it joins the group. A negative tab order
    // means that none is set, as for the text labels.
    auto add = [group](CVisualOb* child, int column, int tab_order) {
        child->SetFlags(VF_OWNED_BY_PARENT, true);
        if (tab_order >= 0) child->SetTabOrder(tab_order);
        group->AddItem(child, 0, column);
    };
    // The first argument indexes segment_parameters_, so it relies on the order in which the
    // constructor filled that list.
    auto edit = [&](size_t parameter, int column, int tab_order) {
        auto* e = new CMyEdit(0);
        if (parameter == 0) e->SetWidthInChars(2);
        e->Watch(segment_parameters_[parameter]);
        add(e, column, tab_order);
    };
    edit(0, 2, 1);
    add(new CMyTextLabel("T", CRect(), true), 3, -1);
    edit(1, 4, 2);
    add(new CMyTextLabel("L", CRect(), true), 5, -1);
    edit(2, 6, 3);
    visual->AdoptChild(group, false);
}

// The drawing order carries meaning: the level labels are placed first but drawn only after the
// time scale, so that time labels can avoid them and their black boxes cover the ticks. The curve
// then goes over the scales, and the zoom buttons over everything.
void Ctl_Env_Edit::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const widget_size s = SizeOf(widget);
    const int w = s.w, h = s.h, mid = h / 2;
    CPen axis_pen(PS_SOLID, 1, env_axis_colour);
    // The previous pen is kept and selected again at the end, since the pens made here are locals
    // and must not stay selected in the DC when they are destroyed.
    CPen* before = dc->SelectObject(&axis_pen);
    dc->MoveTo(0, mid);
    dc->LineTo(w, mid);
    dc->MoveTo(w / 2, 0);
    dc->LineTo(w / 2, h);

    const float f = static_cast<float>(w) / span_;
    // The level labels first, kept whole inside the face and clear of each
    // other (at a small height the ones of -5 and 5 give way), each on
    // black so that no axis line runs through it.
    std::vector<std::pair<CRect, CString>> levels;
    {
        SkinFontSelection font(widget->GetSkin(), dc, "tty");
        const int font_h = dc->GetTextExtent("0").cy;
        // The order is the priority. With h 40 and a font height of 12, the labels for 10, 0 and
        // -10 take rows 0 to 12, 14 to 26 and 28 to 40; the one for 5 would take 4 to 16, so it is
        // dropped.
        for (int volts : {10, 0, -10, 5, -5}) {
            const CString text = CString::Formatted("%2.1f", static_cast<double>(volts));
            const int y = mid - volts * h / 20;
            const int top = std::max(0, std::min(y - font_h / 2, h - font_h));
            const CRect box(w / 2 + 2, top, w / 2 + 2 + dc->GetTextExtent(text).cx, top + font_h);
            CRect clash;
            const bool clear = std::none_of(levels.begin(), levels.end(), [&](const auto& l) {
                return clash.IntersectRect(box, l.first);
            });
            if (clear) levels.emplace_back(box, text);
        }
        font.Restore();
    }
    {
        SkinFontSelection font(widget->GetSkin(), dc, "tty", TA_CENTER);
        const int font_h = dc->GetTextExtent("0").cy;
        const time_scale scale = TimeScale(w, span_);
        // Steps of 0.01 need two decimals, or neighbouring labels would read the same.
        const char* format = scale.step < 0.05f ? "%2.2f" : "%2.1f";
        // A time label stays whole inside the face; one that would cross
        // the level axis, touch a level label or the zoom buttons is left
        // out.
        const CRect zoom_buttons(w - 25, 1, w - 1, 12);
        auto readable = [&](const CRect& box) {
            CRect clash;
            if (box.left <= w / 2 && box.right > w / 2) return false;
            if (clash.IntersectRect(box, zoom_buttons)) return false;
            return std::none_of(levels.begin(), levels.end(),
                                [&](const auto& l) { return clash.IntersectRect(box, l.first); });
        };
        // Ticks left of the widget are skipped, keeping their numbers.
        const double first = std::ceil(-static_cast<double>(scroll_) / scale.step);
        // With scroll -1.0 and a step of 0.1, counting starts at tick 10, which lies at the left
        // edge. Keeping the true number keeps the labelled and long ticks on the same times while
        // the graph is panned. The cap keeps the cast within int.
        const int n0 = first > 0.0 ? static_cast<int>(std::min(first, 1.0e9)) : 0;
        for (int n = n0; n < n0 + env_most_ticks; ++n) {
            const float x = (static_cast<float>(n) * scale.step + scroll_) * f;
            // Written as a negation so that a position that is not a number ends the loop too.
            if (!(x < static_cast<float>(w))) break;
            const int ix = static_cast<int>(x), half = n % 10 == 0 ? 4 : 2;
            dc->MoveTo(ix, mid - half);
            // LineTo leaves out its end point, so the extra 1 makes the tick reach equally far
            // above and below the axis.
            dc->LineTo(ix, mid + half + 1);
            if (n % scale.label_every != 0) continue;
            const CString text = CString::Formatted(format, static_cast<double>(n) * scale.step);
            const int tw = dc->GetTextExtent(text).cx;
            // Text is centred on this x, so it is held half a label away from either edge: a label
            // 20 wide at 195 on a face of 200 is centred at 190.
            const int centre = std::max(tw / 2, std::min(ix, w - (tw - tw / 2)));
            const int top = std::max(0, mid - half - font_h);
            if (readable(CRect(centre - tw / 2, top, centre - tw / 2 + tw, top + font_h)))
                dc->TextOut(centre, top, text);
        }
        font.Restore();
    }
    {
        SkinFontSelection font(widget->GetSkin(), dc, "tty");
        for (const auto& [box, text] : levels) {
            dc->FillSolidRect(box, RGB(0, 0, 0));
            dc->TextOut(box.left, box.top, text);
        }
        font.Restore();
    }

    CPen line_pen(PS_SOLID, 1, env_line_colour), current_pen(PS_SOLID, 1, env_current_colour);
    dc->SelectObject(&line_pen);
    // The curve starts at time 0 and level 0, which is where the first segment leaves from.
    dc->MoveTo(static_cast<int>(scroll_ * f), mid);
    for (size_t i = 0; i < points_.size(); ++i) {
        const bool current = static_cast<int>(i) == current_;
        // Zoomed in far, a distant breakpoint can lie beyond what an int holds, so the position is
        // limited before it is rounded.
        const int x = static_cast<int>(std::lround(std::clamp(ScreenX(points_[i].time, w), -1.0e6f, 1.0e6f)));
        const int y = static_cast<int>(std::lround(ScreenY(points_[i].level, h)));
        // Chosen before LineTo, so the line leading up to the current breakpoint is highlighted
        // together with its square.
        dc->SelectObject(current ? &current_pen : &line_pen);
        dc->LineTo(x, y);
        const COLORREF colour = current ? env_current_colour : env_line_colour;
        env_square(dc, x, y, colour);
        // A second square marks sustain, 8 pixels above the first. Near the top edge it goes below
        // instead: at y 9 it is drawn at 17, at y 10 it is drawn at 2.
        if (static_cast<int>(i) == sustain_) env_square(dc, x, y - 3 < 7 ? y + 8 : y - 8, colour);
        dc->MoveTo(x, y);
    }
    dc->SelectObject(before);

    CBitmap zoom;
    CDC source;
    // If the picture can't be loaded or the DC can't be made, the graph is simply drawn without
    // buttons.
    if (zoom.LoadBitmap(IDB_ZOOM_BUTTONS) && source.CreateCompatibleDC(dc)) {
        source.SelectObject(&zoom);
        // The position must agree with the zoom_buttons rectangle above and with the area that
        // OnLButtonDown tests.
        dc->BitBlt(w - 25, 1, 24, 11, &source, 0, 0, SRCCOPY);
        // Takes the bitmap out of the source DC before either of them is destroyed.
        source.SelectObject(static_cast<CBitmap*>(nullptr));
    }
}
