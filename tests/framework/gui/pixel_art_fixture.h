#pragma once
// Pictures of small surfaces as text rows, so pixel tables read as what
// they draw: '.' for the background pixel, '#' for the ink, '?' for others.

#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"

#include <string>
#include <vector>

namespace qv::gui::test {

constexpr uint32_t paper = 0xFFFFFF;
constexpr uint32_t ink = 0x000000;

// A memory context with a white bitmap of the size selected.
struct canvas {
    CBitmap bitmap;
    CDC dc;
    canvas(int w, int h, dib_rows rows = dib_rows::top_down);
};

std::vector<std::string> art(const CBitmap& b);
std::string art_text(const CBitmap& b); // rows joined by new lines, for failure messages

} // namespace qv::gui::test
