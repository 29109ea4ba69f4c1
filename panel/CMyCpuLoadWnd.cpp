/*
 * Draws a load figure as a coloured bar over its whole client area, repainting when the figure
 * changes.
 */
#include "panel/CMyCpuLoadWnd.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_dc.h"

void CMyCpuLoadWnd::SetLoad(float percent) {
    if (percent == load_) return;
    load_ = percent;
    Invalidate(false);
}

void CMyCpuLoadWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    const int load = static_cast<int>(load_);
    constexpr int top = 7, bottom = 15, channel = 100;
    // Load 40 gives RGB(195, 175, 0).
    dc.FillSolidRect(CRect(0, top, load, bottom), RGB(155 + load, 255 - 2 * load, 0));
    // Starts one pixel on, leaving a gap of background after the bar.
    if (load < channel) dc.FillSolidRect(CRect(load + 1, top, channel, bottom), RGB(0, 0, 0));
}
