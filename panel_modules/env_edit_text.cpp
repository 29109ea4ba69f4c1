/*
 * Turns envelope breakpoints into text and back; the reader looks for brackets and commas rather
 * than checking a strict syntax, so other characters between breakpoints are passed over.
 */
#include "panel_modules/env_edit_text.h"

#include "framework/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {
float env_text_number(std::string_view digits) {
    const double v = qv::parse_double(std::string(digits).c_str());
    // Beyond a float's range it would not be finite either.
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}
} // namespace

env_text_points parse_env_text(std::string_view text) {
    env_text_points out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('(', at);
        const size_t close = open == std::string_view::npos ? open : text.find(')', open + 1);
        const size_t comma = close == std::string_view::npos ? close : text.find(',', open + 1);
        // npos is the largest size_t, so this one test ends the loop for a missing "(", a missing
        // ")" and a comma that is absent or lies after the ")".
        if (comma >= close) break;
        env_point p;
        p.time = env_text_number(text.substr(open + 1, comma - open - 1));
        const float level = env_text_number(text.substr(comma + 1, close - comma - 1));
        p.level = std::clamp(level, -1.0f, 1.0f);
        // Only an S right after the previous ")" counts. The size before the push is the new
        // point's index: in the default text one point is stored by then, so sustain becomes 1. A
        // later S replaces an earlier one.
        if (text[at] == 'S') out.sustain = static_cast<int>(out.points.size());
        out.points.push_back(p);
        at = close + 1;
    }
    return out;
}

CString format_env_text(const std::vector<env_point>& points, int sustain) {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (static_cast<int>(i) == sustain) text += 'S';
        // Six decimals are written, so 0.1 comes out as 0.100000.
        text += CString::Formatted("(%f,%f)", static_cast<double>(points[i].time),
                                   static_cast<double>(points[i].level))
                    .view();
    }
    return CString(text.c_str());
}
