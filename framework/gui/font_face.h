#pragma once
// One face at one pixel size, with its metrics and its cache of rendered
// (antialiased, hinted) glyphs. Glyphs sit on whole pixels, so text drawn in
// pieces (tiles, clip rectangles) equals text drawn whole.

#include "framework/CString.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv::gui {

struct glyph_image {
    int advance = 0;    // pixels to the next pen position
    int left = 0;       // coverage origin relative to the pen
    int top = 0;        // rows above the baseline to the coverage's top row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage; // 0..255, width x height, top row first
};

struct face_metrics {
    int em = 0;
    int ascent = 0;
    int descent = 0;
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int underline_offset = 0; // below the baseline to the line's top row
    int underline_thickness = 1;
    int strike_offset = 0;    // above the baseline to the line's top row
    int weight = 400;
    bool italic = false;
};

class font_library;

class font_face {
public:
    // Null when the file or the size cannot be loaded.
    static std::shared_ptr<font_face> open(std::shared_ptr<font_library> lib, const CString& file, int index,
                                           int height, bool underline, bool strike_out);
    ~font_face();
    font_face(const font_face&) = delete;
    font_face& operator=(const font_face&) = delete;

    const face_metrics& metrics() const { return m_; }
    bool underline() const { return underline_; }
    bool strike_out() const { return strike_; }
    // The glyph of a code point; control characters have none and no advance.
    const glyph_image& glyph(uint32_t code_point);
    int text_width(std::string_view utf8);

private:
    font_face() = default;
    bool load(const CString& file, int index, int height);

    std::shared_ptr<font_library> lib_;
    void* ft_face_ = nullptr; // FT_Face
    face_metrics m_;
    bool underline_ = false;
    bool strike_ = false;
    std::unordered_map<uint32_t, glyph_image> glyphs_;
};

// Decodes one code point of UTF-8 at i and advances i; bad bytes read as
// U+FFFD one byte at a time.
uint32_t next_code_point(std::string_view s, size_t& i);

} // namespace qv::gui
