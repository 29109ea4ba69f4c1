/*
 * Draws the ten curves of the table over a centred cross; each height passes through PixelHeight,
 * which turns it into a bounded int, before Paint subtracts it from the face's height.
 */
#include "panel_modules/Ctl_FreqResp.h"

#include "document/CVisualOb.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_objects.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_FreqResp, Ctl_SelfDrawing, 1)

namespace {
// Far outside any widget, yet safe to subtract from a height.
constexpr float tallest = 1.0e6f;
} // namespace

Ctl_FreqResp::Ctl_FreqResp(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_INT);
    table_.fill(0.0f);
}

// NaN is caught before the clamp, since std::clamp would let it through and converting it to int
// is undefined.
int Ctl_FreqResp::PixelHeight(int j, int c) const {
    const float h = GetHeight(j, c);
    return std::isfinite(h) ? static_cast<int>(std::clamp(h, -tallest, tallest)) : 0;
}

void Ctl_FreqResp::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    const CRect r = widget->GetClientRect();
    const int w = r.Width(), h = r.Height();
    CPen axes(PS_SOLID, 1, RGB(0, 100, 0));
    CPen traces(PS_SOLID, 1, RGB(0, 255, 0));
    CPen* before = dc->SelectObject(&axes);
    dc->MoveTo(0, h / 2);
    dc->LineTo(w, h / 2);
    dc->MoveTo(w / 2, 0);
    dc->LineTo(w / 2, h);
    dc->SelectObject(&traces);
    for (int c = 0; c < curves; ++c) {
        dc->MoveTo(0, h - PixelHeight(0, c));
        for (int j = 1; j < points; ++j) dc->LineTo(j, h - PixelHeight(j, c));
    }
    // The pens are locals, so the earlier one goes back before they are destroyed.
    dc->SelectObject(before);
}
