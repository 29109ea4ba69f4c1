// What every text engine's faces share: the walk over UTF-8 and the fill
// of underlines.

#include "framework/gui/font_face.h"

#include <algorithm>

namespace qv::gui {

// The caller must keep i below s.size(), as the first byte is read unchecked.
uint32_t next_code_point(std::string_view s, size_t& i) {
    uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // n counts the bytes after the lead. E2 82 AC has n = 2 and builds 0x2, 0x82, then 0x20AC.
    size_t n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    uint32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    // A stray continuation byte or a sequence cut off by the end of the text steps one byte, so
    // the walk always advances.
    if (n == 0 || i + n >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= n; ++k) {
        uint8_t t = uint8_t(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    i += n + 1;
    return cp;
}

void fill_text_rect(const text_target& t, const CRect& r, uint32_t colour) {
    CRect area = r;
    if (t.limit && !area.IntersectRect(area, *t.limit)) return;
    CRect part;
    for (const CRect& c : *t.clip) {
        if (!part.IntersectRect(c, area)) continue;
        // Each row's address comes from at(), which handles bottom-up surfaces.
        for (int y = part.top; y < part.bottom; ++y)
            std::fill(t.at(part.left, y), t.at(part.left, y) + part.Width(), colour);
    }
}

} // namespace qv::gui
