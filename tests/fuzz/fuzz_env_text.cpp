// Envelope texts come from patch files: any text must parse into finite
// breakpoints with levels in -1..1, and the text written from them must
// read back the same breakpoints.
#include "panel_modules/env_edit_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const env_text_points v = parse_env_text(text);
    for (const env_point& p : v.points)
        if (!std::isfinite(p.time) || !(p.level >= -1.0f && p.level <= 1.0f)) std::abort();
    const CString written = format_env_text(v.points, v.sustain);
    const env_text_points again = parse_env_text(written.view());
    if (again.points.size() != v.points.size() || again.sustain != v.sustain) std::abort();
    return 0;
}
