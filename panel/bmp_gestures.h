#pragma once
// The pointer arithmetic both generations of bitmap widgets share.

#include "framework/geometry.h"

// One pointer move of a rotary drag, measured around the widget's centre.
struct rotary_move {
    double turn = 0;   // position units the circling asks for
    double weight = 0; // how much the vertical movement counts against it
    double dv = 0;     // vertical movement in pixels
};

// From the last point to this one, both in the widget's own coordinates.
// False for a widget of no size: there is no centre to circle, so the
// caller drags vertically.
bool measure_rotary(CSize size, CPoint now, CPoint drag, rotary_move& out);
