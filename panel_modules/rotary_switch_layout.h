#pragma once
// The geometry of the list selector's rotary switch: the angle the knob
// points at for each entry, the entry's leader line and where its label
// goes. Lengths are panel pixels around the knob's centre, y grows
// downwards, and an angle a points at (cos a, sin a): 0 is three o'clock
// and angles grow clockwise. Entries sit in rows one label height apart on
// the right of the knob, or, when they would not fit within its reach, on
// both sides, the second side counting upwards from the bottom.

#include "framework/geometry.h"

#include <vector>

struct rotary_switch_layout {
    static constexpr double default_radius = 35.0;

    // font_size: the label font's height (kept to 0..1000).
    rotary_switch_layout(int entries, double font_size);

    int entries;
    int rows;
    bool two_sided = false;
    double row_height; // the distance between two rows
    double half;       // from the middle row to the outermost
    double radius = default_radius;
    double start = 0.0;
    double step = 0.0;

    double angle(int entry) const { return start + entry * step; }
    // The knob's rotation in turns, such that entry i is drawn pointing at
    // angle(i) when the selector shows i / (entries - 1).
    double offset_turns() const;
    double sweep_turns() const;

    struct place {
        double x = 0.0, y = 0.0;    // where the label meets the circle
        std::vector<CPoint> leader; // from the knob outwards
    };
    // reach: where on the knob the leader lines start.
    place entry_place(int entry, double reach) const;
    // The label's top-left for its size: centred above or below the knob
    // at the top and bottom, else beside the circle.
    static CPoint label_origin(const place& p, CSize label);
};
