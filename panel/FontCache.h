#pragma once
// One font shared by every skin category of its (family, size), whatever
// their style flags: the first category drawn decides the style. Entries
// are held by shared pointers, so a font the cache lets go stays alive for
// whoever still draws with it.

#include "framework/CString.h"
#include "framework/gui/CFont.h"

#include <cstdint>

class SkinFontInfo;

class FontCache {
public:
    // Makes the font from the category and measures "8" and "M". Generic
    // family names become faces: "serif" Times New Roman, "sans-serif"
    // Arial, "cursive" Zapf-Chancery, "fantasy" Western, "monospace"
    // Courier New. A font that cannot be made stays empty and measures 0.
    explicit FontCache(const SkinFontInfo& category);
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    CString family;
    int32_t size = 0;
    CFont font;
    int32_t average_width = 0;
    int32_t average_height = 0;
};

// The logical font a category asks for.
LOGFONT skin_logical_font(const SkinFontInfo& category);
