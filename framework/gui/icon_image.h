#pragma once
// Icons: small pictures with transparency from the library's resource
// table, under ("ICON", id) as PNG files.

#include "framework/gui/CDC.h"

#include <vector>

namespace qv::gui {

struct icon_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first; A = 0 is transparent
};

} // namespace qv::gui

// The icon of the resource table, kept for the whole process; null when the
// resource is missing or not a PNG. UI thread only.
HICON LoadIcon(int resource_id);
