#pragma once
// The text form of an envelope editor's breakpoints, one text per program:
// each breakpoint "(time,level)", the sustain one preceded by "S", nothing
// between them, e.g. "(0.1,1.0)S(0.4,0.8)(1.0,0.0)".
//
// Patch texts come from outside: reading stops at the first "(" whose
// ")" has no "," before it, a number that is not finite
// reads 0 and levels are held to -1..1 (times are kept as written).

#include "engine/env_segment_list.h"
#include "framework/CString.h"

#include <string_view>
#include <vector>

inline constexpr const char* env_default_text = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";

struct env_text_points {
    std::vector<env_point> points;
    int sustain = -1; // index of the sustain breakpoint, -1 for none
};

env_text_points parse_env_text(std::string_view text);
// Breakpoint `sustain` (-1: none) carries the "S".
CString format_env_text(const std::vector<env_point>& points, int sustain);
