/*
 * Turns two pointer positions into a rotation around the widget's centre and a weighted vertical
 * movement.
 */
#include "panel/bmp_gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

bool measure_rotary(CSize size, CPoint now, CPoint drag, rotary_move& out) {
    out.dv = now.y - drag.y;
    const int w = size.cx, h = size.cy;
    if (w + h <= 0) return false;
    const int dx = now.x - w / 2, dy = now.y - h / 2;
    const int px = drag.x - w / 2, py = drag.y - h / 2;
    double angle = std::atan2(double(dy), double(dx)) - std::atan2(double(py), double(px));
    // Crossing the left side makes atan2 jump: 170 to -170 degrees gives -340, corrected to 20.
    if (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
    else if (angle < -std::numbers::pi) angle += 2 * std::numbers::pi;
    // Near the centre small moves swing the angle widely, so they count less: in a 40 x 40 widget
    // a distance sum of 10 gives 0.25.
    const double reach = std::min(double(std::abs(dx) + std::abs(dy)) * 2 / (w + h), 1.0);
    out.turn = reach * angle * 20;
    const int column = std::min(std::abs(dx), 10);
    // Four pixels beside the centre give 0.6, ten or more give 0.
    out.weight = std::max(1 - column * 0.1, 0.0);
    return true;
}
