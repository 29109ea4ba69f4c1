#include "panel_modules/rotary_switch_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

CPoint truncated(double x, double y) {
    return {static_cast<int>(x), static_cast<int>(y)};
}

} // namespace

rotary_switch_layout::rotary_switch_layout(int n, double font_size) : entries(std::max(n, 1)) {
    // Skins come with patches: a size beyond any font would only push the
    // labels out of reach of the panel's coordinates.
    double h = std::isfinite(font_size) ? std::clamp(font_size, 0.0, 1000.0) : 0.0;
    const int count = entries;
    rows = count;
    half = h * (count - 1) / 2.0;
    if (half > default_radius) {
        two_sided = true;
        rows = count / 2;
        half = (rows - 1) * h / 2.0;
        if (default_radius - h < half) radius = half + h / 2.0;
    }
    if (2.0 * radius / rows > h) {
        h = 2.0 * radius / rows;
        half = h * (rows - 1) / 2.0;
    }
    row_height = h;
    if (two_sided) {
        step = std::numbers::pi / (count == 2 * rows ? rows : rows + 1);
        start = -step * (rows - 1) / 2.0;
    } else if (count > 1) {
        start = -std::asin(std::min(half / radius, 1.0));
        step = -2.0 * start / (count - 1);
    }
}

double rotary_switch_layout::offset_turns() const {
    return start / two_pi;
}

double rotary_switch_layout::sweep_turns() const {
    // Over every entry, on both sides: the selector's position runs over
    // all entries, not one side's rows.
    return step * (entries - 1) / two_pi;
}

rotary_switch_layout::place rotary_switch_layout::entry_place(int i, double reach) const {
    place p;
    const double middle = (rows - 1) / 2.0;
    p.y = (i < rows ? i - middle : entries - 1 - i - middle) * row_height;
    p.x = std::fabs(p.y) >= radius ? 0.0 : std::sqrt(radius * radius - p.y * p.y);
    if (two_sided && i > (entries - 1) / 2.0) p.x = -p.x;

    const double a = angle(i);
    const double c = std::cos(a), s = std::sin(a);
    const double qx = radius * c, qy = radius * s;
    const double ky = reach * s;
    p.leader.push_back(truncated(reach * c, ky));
    // A line that would cross its label's row ends on that row instead,
    // and bends to the label.
    const bool crosses = (qy < p.y - 0.8 && ky > p.y) || (qy > p.y + 0.8 && ky < p.y);
    if (!crosses) {
        p.leader.push_back(truncated(qx, qy));
        return p;
    }
    p.leader.push_back(truncated(qx * p.y / qy, p.y));
    if (p.x != 0.0 && p.y != 0.0) p.leader.push_back(truncated(p.x, p.y));
    return p;
}

CPoint rotary_switch_layout::label_origin(const place& p, CSize label) {
    const int half_w = label.cx / 2, half_h = label.cy / 2;
    double left, top;
    if (p.x > -1.0 && p.x < 1.0) {
        left = p.x - half_w;
        top = p.y <= 0.0 ? p.y - label.cy : p.y + 4 - half_h;
    } else {
        left = p.x > 0.0 ? p.x + 4 : p.x - label.cx - 4;
        top = p.y - half_h;
    }
    return truncated(left, top);
}
