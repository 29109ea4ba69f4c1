/*
 * Draws a level against frequency graph: four level lines, a row of frequency ticks with labels,
 * and a trace over them. The two arrays given out by GetDisplayArray hold the levels, and Paint
 * redraws everything from the present state on each call. The frequency scale is logarithmic or
 * linear, asked afresh through IsLogScale by both the axis and the trace, which have to agree.
 * LevelRow and LevelLineY must likewise share one vertical scale, or the trace would not match its
 * grid.
 */
#include "panel_modules/Ctl_FreqAn.h"

#include "document/CPlug2.h"
#include "document/CVisualOb.h"
#include "engine/QvAudioMaster.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "panel/SkinFontSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QV_IMPLEMENT_SERIAL(Ctl_FreqAn, Ctl_SelfDrawing, 1)

namespace {
constexpr COLORREF freqan_grid_colour = RGB(0, 80, 0), freqan_trace_colour = RGB(0, 255, 0);
} // namespace

Ctl_FreqAn::Ctl_FreqAn(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_INT);
    spectrum_.fill(silence);
    bands_.fill(silence);
}

display_array* Ctl_FreqAn::GetDisplayArray(int index) {
    if (index == 0) return &spectrum_;
    if (index == 1) return &bands_;
    // Callers have to expect null for an index other than 0 or 1.
    return nullptr;
}

CVisualOb* Ctl_FreqAn::CreateVisual(int view_kind) {
    CVisualOb* v = CUG::CreateVisual(view_kind);
    if (v) v->SetFlags(0x20, true);
    return v;
}

CString Ctl_FreqAn::FormatFrequency(double hz) {
    // From 1000 on the text is in thousands and a trailing ".0" is cut: 1000 gives "1k", 2500
    // gives "2.5k", and 999 stays "999".
    if (hz > 999.0) {
        std::string text = CString::Formatted("%.1f", hz / 1000.0).str();
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
        return CString(text.c_str()) + "k";
    }
    return CString::Formatted("%.0f", hz);
}

// The height covers 75 units, from 5 at the top down to -70. With h 150, level 0 lies on row 10
// and -20 on row 50; levels above 5 are held on row 0.
int Ctl_FreqAn::LevelRow(float level, int h) {
    // In floating point and held before it becomes an int: a level far
    // below the grid (or not a number) lies on the lowest row.
    const double y = std::round((5.0 - static_cast<double>(level)) * h / 75.0);
    if (!(y <= 999.0)) return lowest_row;
    return static_cast<int>(std::max(y, 0.0));
}

int Ctl_FreqAn::LogX(int hz, int w) {
    // The width covers 11 octaves upward from 10 Hz, so each doubling moves w / 11 pixels: with w
    // 110, 20 Hz lies at 10 and 40 Hz at 20. The frequency must be above zero for the logarithm.
    return static_cast<int>(std::log2(hz / 10.0) * w / 11.0 + 0.5);
}

int Ctl_FreqAn::LinearX(int hz, int w, double sample_rate) {
    // Half the sample rate falls on the right edge: with w 480 at 48000, 12000 Hz lies at 240.
    return static_cast<int>(2.0 * w * hz / sample_rate);
}

int Ctl_FreqAn::LinearTop(double sample_rate) {
    if (!(sample_rate > 0.0)) return 0;
    const int64_t half = static_cast<int64_t>(std::min(sample_rate, 1.0e9)) / 2;
    // Rounds half the rate down to a multiple of 5000, so 44100 gives 20000. A rate below 10000
    // gives 0, and PaintAxis then draws no ticks.
    return static_cast<int>(half - half % 5000);
}

bool Ctl_FreqAn::IsLogScale() const {
    const CPlug2* scale = FindPlugByName("Frequency Scale");
    // The scale is linear only when the plug exists and its value reads "0"; otherwise it is
    // logarithmic.
    return !scale || scale->GetValueText() != "0";
}

double Ctl_FreqAn::SampleRate() const {
    const QvAudioMaster* e = GetEngine();
    return e ? e->GetSampleRate() : QvAudioMaster::default_sample_rate;
}

void Ctl_FreqAn::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const CRect r = widget->GetClientRect();
    const int w = r.Width(), h = r.Height();
    CPen grid(PS_SOLID, 1, freqan_grid_colour);
    CPen trace(PS_SOLID, 1, freqan_trace_colour);
    CPen* before = dc->SelectObject(&grid);
    PaintGrid(dc, w, h);
    PaintAxis(widget, dc, w, h);
    // Over the frequency ticks, which would cover the lowest one.
    PaintGridLabels(widget, dc, h);
    dc->SelectObject(&trace);
    PaintTrace(dc, w, h);
    // The pens are locals, so the previous one goes back into the DC before they are destroyed.
    dc->SelectObject(before);
}

int Ctl_FreqAn::LevelLineY(int k, int h) {
    // The same scale as LevelRow for level -20 * k, in whole numbers; adding 37 rounds to the
    // nearest row. With h 150 and k 1, 3787 / 75 gives 50.
    return (5 * h + k * 20 * h + 37) / 75;
}

void Ctl_FreqAn::PaintGrid(CDC* dc, int w, int h) {
    for (int k = 0; k < 4; ++k) {
        const int y = LevelLineY(k, h);
        // Starts at 15 to leave room on the left for the labels.
        dc->MoveTo(15, y);
        dc->LineTo(w, y);
    }
}

void Ctl_FreqAn::PaintGridLabels(CVisualOb* widget, CDC* dc, int h) {
    // Kept whole inside the face.
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    const int font_h = dc->GetTextExtent("0").cy;
    for (int k = 0; k < 4; ++k) {
        const int top = std::max(0, std::min(LevelLineY(k, h) - 5, h - font_h));
        dc->TextOut(5, top, CString::Formatted("%d", -20 * k));
    }
    font.Restore();
}

void Ctl_FreqAn::PaintAxis(CVisualOb* widget, CDC* dc, int w, int h) {
    const bool log = IsLogScale();
    const double rate = SampleRate();
    const int top = log ? 20000 : LinearTop(rate);
    if (top <= 0) return;
    SkinFontSelection font(widget->GetSkin(), dc, "tty", TA_CENTER);
    // Right to left; a tick is labelled while its label clears the last one
    // by a label's width.
    int limit = w + 100;
    // On the logarithmic scale the steps shrink on the way down: by 1000 to 1000 Hz, by 100 to 100
    // Hz, then by 10 to 20 Hz. The linear scale keeps to 1000.
    for (int f = top; f > 10;) {
        const int x = log ? LogX(f, w) : LinearX(f, w, rate);
        dc->MoveTo(x, h);
        if (x < limit) {
            const CString text = FormatFrequency(f);
            const CSize size = dc->GetTextExtent(text);
            // A labelled tick runs from the bottom up to the underside of its text, while the
            // others are 8 pixels long.
            dc->LineTo(x, size.cy);
            // Whole inside the face (which labels show stays as their
            // ticks give it).
            const int centre = std::max(size.cx / 2, std::min(x, w - (size.cx - size.cx / 2)));
            dc->TextOut(centre, 0, text);
            // A label 20 wide at x 200 sets the limit to 170, so the next labelled tick lies left
            // of that and the two texts can't touch.
            limit = x - size.cx / 2 - size.cx;
        } else {
            dc->LineTo(x, h - 8);
        }
        f -= !log ? 1000 : f > 1000 ? 1000 : f > 100 ? 100 : 10;
    }
    font.Restore();
}

void Ctl_FreqAn::PaintTrace(CDC* dc, int w, int h) {
    // The pen starts outside the left edge, so that the line leading in to the first value is not
    // drawn as part of the trace.
    dc->MoveTo(-1, h);
    if (IsLogScale()) {
        dc->MoveTo(-100, h);
        // The points are spread evenly over the width by index. On this scale the bands are read,
        // on the linear one the bins.
        for (int i = 0; i < band_count; ++i) dc->LineTo(i * w / band_count, LevelRow(GetBand(i), h));
    } else {
        for (int k = 0; k < shown_bins; ++k) dc->LineTo(k * w / shown_bins, LevelRow(GetBin(k), h));
    }
}
