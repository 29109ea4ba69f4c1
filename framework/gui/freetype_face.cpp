/*
 * Loads one font file at one pixel size and draws text with it into a pixel surface. Opening picks
 * the em, sets it in FreeType and derives the metrics from font units. Glyphs are rendered on
 * first use and cached as coverage maps with whole-pixel advances. Measuring and drawing walk the
 * text with the same cached advances, so a measured width is the distance the pen moves. Each face
 * holds a share of the library, which therefore outlives it.
 */
#include "framework/gui/freetype_face.h"

#include "framework/gui/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv::gui {

namespace {

void* ft_alloc(FT_Memory, long size) {
    return std::malloc(size_t(size));
}
void ft_free(FT_Memory, void* block) {
    std::free(block);
}
void* ft_realloc(FT_Memory, long, long new_size, void* block) {
    return std::realloc(block, size_t(new_size));
}

// value in font units scaled to pixels, rounded half up.
int scale(long value, int em, int units) {
    // Division truncates, so half a unit is added away from zero first: 1024 of 2048 units at em 1
    // gives 1, and -1024 gives -1.
    return int((value * em + (value >= 0 ? units / 2 : -units / 2)) / units);
}

// Blends each channel by coverage a, rounded to nearest: white over black at 128 gives (255 * 128
// + 127) / 255 = 128. The top byte comes out zero.
uint32_t blend_text_pixel(uint32_t dst, uint32_t src, uint32_t a) {
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        uint32_t s = (src >> sh) & 0xFF, d = (dst >> sh) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << sh;
    }
    return out;
}

} // namespace

std::shared_ptr<font_library> font_library::make() {
    auto memory = new FT_MemoryRec_;
    memory->user = nullptr;
    memory->alloc = ft_alloc;
    memory->free = ft_free;
    memory->realloc = ft_realloc;
    FT_Library lib = nullptr;
    if (FT_New_Library(memory, &lib) != 0) {
        delete memory;
        return nullptr;
    }
    // FT_New_Library starts without modules; until they are added no font format can be opened.
    FT_Add_Default_Modules(lib);
    // Pinned, not left to the build's default or the environment.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
    FT_Property_Set(lib, "truetype", "interpreter-version", &interpreter);
    std::shared_ptr<font_library> l(new font_library);
    l->lib_ = lib;
    l->memory_ = memory;
    return l;
}

font_library::~font_library() {
    // The library frees its blocks through the memory record, so the record goes last.
    FT_Done_Library(FT_Library(lib_));
    delete static_cast<FT_MemoryRec_*>(memory_);
}

std::shared_ptr<freetype_face> freetype_face::open(std::shared_ptr<font_library> lib, const CString& file,
                                                   int index, int height, bool underline, bool strike_out) {
    if (!lib) return nullptr;
    std::shared_ptr<freetype_face> f(new freetype_face(underline, strike_out));
    f->lib_ = std::move(lib);
    if (!f->load(file, index, height)) return nullptr;
    return f;
}

freetype_face::~freetype_face() {
    // This runs before the members are destroyed, so lib_ still keeps the library alive for the
    // call.
    if (ft_face_) FT_Done_Face(FT_Face(ft_face_));
}

bool freetype_face::load(const CString& file, int index, int height) {
    FT_Face face = nullptr;
    if (FT_New_Face(FT_Library(lib_->handle()), file, index, &face) != 0) return false;
    // Stored before the checks below, so the destructor releases the face when one of them fails.
    ft_face_ = face;
    if (!FT_IS_SCALABLE(face)) return false;
    int units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The Windows ascent and descent are preferred where the table has them and they are not zero.
    // FreeType's descender is negative below the baseline, hence the sign change.
    long asc_units = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    long desc_units = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
    // A positive height is the cell: the largest em whose cell fits in it.
    auto cell = [&](int e) { return scale(asc_units, e, units) + scale(desc_units, e, units); };
    // A negative height is the em itself, and zero means 12.
    int em = height < 0 ? -height : 12;
    if (height > 0) {
        // Ascent and descent are rounded apart, so the estimate can miss. With 2048 units, ascent
        // 1900, descent 500 and height 16 it starts at 13, whose cell is 15; 14 gives 13 + 3 = 16
        // and fits, 15 gives 18 and does not.
        em = std::max(1, int(long(height) * units / (asc_units + desc_units)));
        while (em > 1 && cell(em) > height) --em;
        while (cell(em + 1) <= height) ++em;
    }
    if (em > 16384) return false;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) return false;
    m_.em = em;
    m_.ascent = scale(asc_units, em, units);
    m_.descent = scale(desc_units, em, units);
    m_.external_leading = std::max(0, scale(face->height - asc_units - desc_units, em, units));
    m_.average_width = os2 ? scale(os2->xAvgCharWidth, em, units) : em / 2;
    m_.max_width = scale(face->bbox.xMax - face->bbox.xMin, em, units);
    m_.underline_thickness = std::max(1, scale(face->underline_thickness, em, units));
    // The font gives the middle of the underline, so half the thickness is taken off to reach its
    // top row. Position -200 and thickness 100 of 2048 at em 32 give 3 - 1 = 2. The clamp keeps it
    // below the baseline and, where there is room, inside the descent.
    m_.underline_offset = std::clamp(scale(-face->underline_position, em, units) - m_.underline_thickness / 2,
                                     1, std::max(1, m_.descent - m_.underline_thickness));
    m_.strike_offset = os2 ? scale(os2->yStrikeoutPosition, em, units) : m_.ascent / 3;
    m_.weight = os2 ? os2->usWeightClass : 400;
    m_.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return true;
}

const glyph_image& freetype_face::glyph(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    // The entry exists before anything is loaded, so a control character or a failed glyph is
    // cached too, with whatever was filled in by then, and is not tried again.
    glyph_image& g = glyphs_[cp];
    if (cp < 0x20 || cp == 0x7F) return g;
    FT_Face face = FT_Face(ft_face_);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    // Advances are in 64ths of a pixel: 544 is 8.5 pixels and becomes (544 + 32) >> 6 = 9.
    g.advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.coverage.resize(size_t(g.width) * g.height);
    // Copied row by row, since the bitmap's pitch may differ from its width.
    for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.coverage[size_t(y) * g.width], bm.buffer + long(y) * bm.pitch, size_t(g.width));
    return g;
}

int freetype_face::text_width(std::string_view s) {
    int w = 0;
    for (size_t i = 0; i < s.size();) w += glyph(next_code_point(s, i)).advance;
    return w;
}

void freetype_face::draw(const text_target& t, int x, int baseline, std::string_view text, uint32_t colour,
                         int mnemonic) {
    int pen = x;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        const glyph_image& g = glyph(next_code_point(text, i));
        // top counts upwards from the baseline: with baseline 20, top 9 and height 11 the glyph
        // covers rows 11 to 21.
        CRect box(pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.height);
        CRect part;
        for (const CRect& c : *t.clip) {
            if (!part.IntersectRect(c, box) || (t.limit && !part.IntersectRect(part, *t.limit))) continue;
            for (int y = part.top; y < part.bottom; ++y) {
                // Coverage is indexed from the whole glyph box, not the clipped part, so a glyph
                // cut by a clip rectangle keeps its pixels in place.
                const uint8_t* cov = &g.coverage[size_t(y - box.top) * g.width];
                uint32_t* p = t.at(part.left, y);
                for (int px = part.left; px < part.right; ++px, ++p) {
                    uint32_t a = cov[px - box.left];
                    if (a == 255)
                        *p = colour;
                    else if (a)
                        *p = blend_text_pixel(*p, colour, a);
                }
            }
        }
        // The mnemonic is a byte offset, so it is compared with where the character began, as i
        // has already moved past it.
        if (int(at) == mnemonic)
            fill_text_rect(t,
                           CRect(pen, baseline + m_.underline_offset, pen + g.advance,
                                 baseline + m_.underline_offset + 1),
                           colour);
        pen += g.advance;
    }
}

} // namespace qv::gui
