#pragma once
// Drawing shared by the standard controls, menus and scroll bars: the 3-D
// faces, arrows, check marks and focus rectangles, in the system colours.
// UI thread only.

#include "framework/gui/CDC.h"

class CWnd;

namespace qv::gui {

enum class arrow_direction { up, down, left, right };

// A one-pixel edge: top and left in one colour, bottom and right in the
// other; answers the rectangle inside it.
CRect draw_edge(CDC& dc, const CRect& r, COLORREF top_left, COLORREF bottom_right);
// The face of a push button, raised or pressed, filled with the face colour.
void draw_button_face(CDC& dc, const CRect& r, bool pressed);
// A raised frame of two pixels around a popup (menus, lists).
CRect draw_popup_frame(CDC& dc, const CRect& r);
// A triangle centred in the box; disabled ones are embossed grey.
void draw_arrow(CDC& dc, const CRect& box, arrow_direction d, bool enabled);
void draw_check_mark(CDC& dc, const CRect& box, COLORREF colour);
// Dotted, every other pixel, in the colour.
void draw_focus_rect(CDC& dc, const CRect& r, COLORREF colour);

// The font a control draws with: the one set with WM_SETFONT, else the
// default GUI font.
CFont* control_font(const CWnd* w);
// The font of menus and tool tips.
CFont* menu_font();

} // namespace qv::gui
