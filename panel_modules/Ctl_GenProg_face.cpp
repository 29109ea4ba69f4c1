// GenProg's face: the population's fitness squares and progress line, or a
// spectrogram (test, original, error) with the graph of the chosen band.
#include "panel_modules/Ctl_GenProg.h"

#include "document/CVisualOb.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"
#include "panel/SkinFontSelection.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by page_, so the order must follow the page enum.
const char* const genprog_titles[Ctl_GenProg::page_count] = {"Progress", "Current test", "Original", "Error"};

// A graph's row of a value: 100 at 0, 0 at 1; held so that no value leaves
// the int range.
int genprog_graph_row(float value) {
    // A value of 0.25 gives row 75. NaN goes to the bottom row, because the clamp below would not
    // remove it before the cast.
    const double y = 100.0 - static_cast<double>(value) * 100.0;
    if (std::isnan(y)) return 100;
    return static_cast<int>(std::clamp(y, -1000.0, 1000.0));
}

} // namespace

void Ctl_GenProg::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* before = dc->SelectObject(&white);
    if (page_ == page_population) {
        PaintPopulation(dc);
    } else {
        // The matrix comes first, as its pixels would otherwise cover the graph's line.
        PaintMatrix(dc);
        PaintBand(dc);
    }
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    dc->TextOut(50, 2, genprog_titles[page_]);
    dc->TextOut(90, 90, "<STOP>");
    dc->TextOut(90, 10, "<NEXT>");
    font.Restore();
    dc->SelectObject(before);
}

void Ctl_GenProg::PaintPopulation(CDC* dc) {
    if (!HasPopulation()) return;
    for (int i = 0; i < population_size; ++i) {
        const COLORREF c = i == current_ ? current_colour : Colour(ColourIndex(fitness_[static_cast<size_t>(i)]));
        // Ten squares to a row, 4 pixels apart: member 37 is drawn at x = 10 + 28, y = 10 + 12.
        dc->FillSolidRect(10 + 4 * (i % 10), 10 + 4 * (i / 10), 4, 4, c);
    }
    // A spread of 0.25 gives 96: pixels from 96 on are dark, those before it light with a gap at
    // each multiple of ten.
    const double done = (1.0 - std::clamp(static_cast<double>(spread_), 0.0, 1.0)) * 128.0;
    for (int x = 128; x >= 0; --x) {
        if (x >= done)
            dc->SetPixel(x, 2, RGB(0, 0, 155));
        else if (x % 10 != 0)
            dc->SetPixel(x, 2, RGB(100, 100, 255));
    }
}

float Ctl_GenProg::Shown(int row, int b) const {
    if (page_ == page_original) return GetReference(row, b);
    if (page_ == page_error) return std::fabs(GetReference(row, b) - GetWorking(row, b)) * 255.0f;
    return GetWorking(row, b);
}

void Ctl_GenProg::PaintMatrix(CDC* dc) {
    // Column x shows frame x - 1; bands share a row where 256 meet 100.
    for (int x = 1; x <= rows; ++x) {
        for (int b = 0; b < bands; ++b) {
            COLORREF c;
            if (page_ == page_error) {
                // Dividing by 255 undoes the factor Shown adds for the graph, so an error of 0.5
                // gives 127.
                const int v = PixelValue(Shown(x - 1, b) / 255.0f);
                // 257 is 0x0101, which puts v into both red and green: a shade of yellow.
                c = static_cast<COLORREF>(v * 257);
            } else {
                const int v = PixelValue(Shown(x - 1, b));
                // Runs from black at 0 to magenta at 255; green is strongest midway, v = 128
                // giving (128, 63, 64).
                c = RGB(v, (255 - v) * v / 255, v * v / 255);
            }
            // Bands 0, 1 and 2 all fall on row 0, where the last one written stays.
            dc->SetPixel(x, b * 100 / bands, c);
        }
    }
}

void Ctl_GenProg::PaintBand(CDC* dc) {
    // Frame 99 lands at x = 126. On the error page a difference of 1/255 already reaches the top
    // row.
    dc->MoveTo(0, 100);
    for (int f = 0; f < rows; ++f)
        dc->LineTo(static_cast<int>(f * 1.28), genprog_graph_row(Shown(f, band_)));
}
