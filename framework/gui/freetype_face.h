#pragma once
// The FreeType text engine's face: glyphs rendered hinted and antialiased,
// cached per code point, and blended into the surface in the text colour.

#include "framework/gui/font_face.h"

#include <memory>
#include <unordered_map>

namespace qv::gui {

struct glyph_image {
    int advance = 0; // pixels to the next pen position
    int left = 0;    // coverage origin relative to the pen
    int top = 0;     // rows above the baseline to the coverage's top row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage; // 0..255, width x height, top row first
};

class font_library;

class freetype_face : public font_face {
public:
    // Null when the file or the size cannot be loaded.
    static std::shared_ptr<freetype_face> open(std::shared_ptr<font_library> lib, const CString& file,
                                               int index, int height, bool underline, bool strike_out);
    ~freetype_face() override;

    int text_width(std::string_view utf8) override;
    void draw(const text_target& target, int x, int baseline, std::string_view utf8, uint32_t colour,
              int mnemonic) override;
    // The glyph of a code point; control characters have none and no advance.
    const glyph_image& glyph(uint32_t code_point);

private:
    freetype_face(bool underline, bool strike_out) : font_face(underline, strike_out) {}
    bool load(const CString& file, int index, int height);

    std::shared_ptr<font_library> lib_;
    void* ft_face_ = nullptr; // FT_Face
    std::unordered_map<uint32_t, glyph_image> glyphs_;
};

} // namespace qv::gui
