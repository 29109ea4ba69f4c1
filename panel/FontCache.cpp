/*
 * Turns a skin category into a logical font, makes the font and measures it. The constructor
 * copies family and size, builds the font through skin_logical_font and averages the extents of
 * two characters on a temporary DC.
 */
#include "panel/FontCache.h"

#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "panel/SkinFontInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

struct generic_family {
    const char* name;
    const char* face;
    BYTE family;
};
constexpr generic_family generic_families[] = {
    {"serif", "Times New Roman", FF_ROMAN}, {"sans-serif", "Arial", FF_SWISS},
    {"cursive", "Zapf-Chancery", FF_SCRIPT}, {"fantasy", "Western", FF_DECORATIVE},
    {"monospace", "Courier New", FF_MODERN},
};

// At most 31 bytes, cut before a partial UTF-8 sequence.
void copy_face_name(char (&out)[32], const CString& face) {
    size_t n = std::min<size_t>(face.view().size(), 31);
    // Byte n is the first one left out. If a two-byte character fills bytes 30 and 31, byte 31 is
    // a continuation, so n drops to 30 and the whole character goes.
    if (n < face.view().size())
        while (n > 0 && (static_cast<unsigned char>(face.view()[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, face.c_str(), n);
    out[n] = '\0';
}

} // namespace

LOGFONT skin_logical_font(const SkinFontInfo& c) {
    LOGFONT lf;
    // A negative height asks for character height, not cell height: 12 becomes -12. INT_MIN has no
    // positive counterpart in int.
    lf.lfHeight = c.size == INT_MIN ? INT_MAX : -c.size;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    CString face = c.family;
    for (const generic_family& g : generic_families) {
        if (c.family == g.name) {
            face = g.face;
            lf.lfPitchAndFamily |= g.family;
        }
    }
    copy_face_name(lf.lfFaceName, face);
    if (c.flags & SkinFontInfo::flag_underline) lf.lfUnderline = 1;
    if (c.flags & SkinFontInfo::flag_bold) lf.lfWeight = FW_BOLD;
    // Tested after bold, so light wins when both flags are set.
    if (c.flags & SkinFontInfo::flag_light) lf.lfWeight = FW_LIGHT;
    if (c.flags & SkinFontInfo::flag_italic) lf.lfItalic = 1;
    return lf;
}

FontCache::FontCache(const SkinFontInfo& c) : family(c.family), size(c.size) {
    const LOGFONT lf = skin_logical_font(c);
    font.CreateFontIndirect(&lf);
    CDC dc;
    CFont* old = dc.SelectObject(&font);
    const CSize eight = dc.GetTextExtent("8");
    const CSize em = dc.GetTextExtent("M");
    dc.SelectObject(old);
    // Integer halves: widths 7 and 12 give 9.
    average_width = (eight.cx + em.cx) / 2;
    average_height = (eight.cy + em.cy) / 2;
}
