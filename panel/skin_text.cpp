/*
 * Looks up font categories and fonts in a skin, falling back to SkinFontInfo::Default when the
 * skin pointer is null, and measures text with them.
 */
#include "panel/skin_text.h"

#include "framework/gui/CDC.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"

const SkinFontInfo& skin_category(SkinInfo* skin, const CString& name) {
    return skin ? skin->GetFontInfo(name) : SkinFontInfo::Default();
}

const SkinFontInfo& skin_category(SkinInfo* skin, int number) {
    return skin ? skin->GetFontInfoByNumber(number) : SkinFontInfo::Default();
}

std::shared_ptr<CFont> skin_category_font(SkinInfo* skin, const CString& name) {
    return skin ? skin->GetCategoryFont(name) : SkinFontInfo::Default().GetFont();
}

CSize skin_text_extent(const SkinFontInfo& category, std::string_view text) {
    // Held here so the font stays alive while selected.
    std::shared_ptr<CFont> font = category.GetFont();
    CDC dc;
    CFont* old = dc.SelectObject(font.get());
    const CSize size = dc.GetTextExtent(text);
    // Deselects the font before both it and the dc are released.
    dc.SelectObject(old);
    return size;
}
