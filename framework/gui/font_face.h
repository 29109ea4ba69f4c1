#pragma once
// One face at one pixel size as the system's text engine draws it: its
// metrics, the width of a line and the line drawn into a surface. FreeType
// serves it on Linux (freetype_face.h), GDI on Windows (win32/gdi_face.h);
// the layer sees only this. Text sits on whole pixels, so text drawn in
// pieces (tiles, clip rectangles) equals text drawn whole. UI thread only.

#include "framework/CString.h"
#include "framework/geometry.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::gui {

struct face_metrics {
    int em = 0;
    int ascent = 0;
    int descent = 0;
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int underline_offset = 0; // below the baseline to the line's top row
    int underline_thickness = 1;
    int strike_offset = 0; // above the baseline to the line's top row
    int weight = 400;
    bool italic = false;
};

// Where a line of text goes: a surface's pixels (0x00RRGGBB, width x
// height, rows top first unless bottom_up) and the rectangles it may
// change. Pen, clip and limit are in device coordinates; device (0, 0) is
// the surface's pixel at offset.
struct text_target {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool bottom_up = false;
    CPoint offset;
    const std::vector<CRect>* clip = nullptr; // disjoint, inside the surface
    const CRect* limit = nullptr;             // or none

    uint32_t* at(int x, int y) const {
        const int row = y + offset.y;
        return pixels + size_t(bottom_up ? height - 1 - row : row) * size_t(width) + size_t(x + offset.x);
    }
};

class font_face {
public:
    virtual ~font_face() = default;
    font_face(const font_face&) = delete;
    font_face& operator=(const font_face&) = delete;

    const face_metrics& metrics() const { return m_; }
    bool underline() const { return underline_; }
    bool strike_out() const { return strike_; }
    // Pixels the pen moves over the text; control characters take none.
    virtual int text_width(std::string_view utf8) = 0;
    // The text with its pen starting at (x, baseline), in colour
    // (0x00RRGGBB); the character starting at byte mnemonic (-1: none) is
    // underlined. Control characters draw nothing.
    virtual void draw(const text_target& target, int x, int baseline, std::string_view utf8, uint32_t colour,
                      int mnemonic) = 0;

protected:
    font_face(bool underline, bool strike_out) : underline_(underline), strike_(strike_out) {}

    face_metrics m_;

private:
    bool underline_ = false;
    bool strike_ = false;
};

// Decodes one code point of UTF-8 at i and advances i; bad bytes read as
// U+FFFD one byte at a time.
uint32_t next_code_point(std::string_view s, size_t& i);

// Fills the part of r inside the target's clip and limit.
void fill_text_rect(const text_target& target, const CRect& r, uint32_t colour);

} // namespace qv::gui
