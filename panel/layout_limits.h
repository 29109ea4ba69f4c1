#pragma once
// Sizes from stored panels and child widgets are outside input: layout
// clamps them so no sum overflows and no rect grows past what a screen
// could show.

#include "framework/geometry.h"

#include <algorithm>
#include <cstdint>

namespace panel_layout {

constexpr int max_extent = 16384;

inline int clamp_extent(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, max_extent)); }

inline CSize clamp_size(CSize s) { return {clamp_extent(s.cx), clamp_extent(s.cy)}; }

// Positions stay within reach of a clamped size on either side.
inline int clamp_position(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -4 * max_extent, 4 * max_extent)); }

} // namespace panel_layout
