#pragma once
// Dialog units of the shell's dialogs ("MS Sans Serif" 8: a unit is a
// quarter of the font's 6-pixel average width and an eighth of its
// 13-pixel height), and the dialogs' font. UI thread only.

#include "framework/geometry.h"
#include "framework/gui/CFont.h"

class CWnd;

namespace dialog_units {

constexpr int x(int units) { return units * 6 / 4; }
constexpr int y(int units) { return units * 13 / 8; }
// A rectangle at (left, top) of that size, all in dialog units.
constexpr CRect rect(int left, int top, int width, int height) {
    return CRect(x(left), y(top), x(left + width), y(top + height));
}
// A dialog of that size in dialog units, centred over the owner's window,
// else with its corner at `fallback` on the screen.
CRect centred_over(CWnd* owner, int width_units, int height_units, CPoint fallback);
// "MS Sans Serif" 8 (whatever face the font configuration gives for it).
bool make_font(CFont& font);

} // namespace dialog_units
