#pragma once
// What widgets ask of a skin's font categories, with or without a skin:
// a widget that has none draws and measures with the default category.
// UI thread only.

#include "framework/CString.h"
#include "framework/geometry.h"

#include <memory>
#include <string_view>

class CFont;
class SkinFontInfo;
class SkinInfo;

const SkinFontInfo& skin_category(SkinInfo* skin, const CString& name);
const SkinFontInfo& skin_category(SkinInfo* skin, int number);
std::shared_ptr<CFont> skin_category_font(SkinInfo* skin, const CString& name);
// The extent of one line of text in the category's font.
CSize skin_text_extent(const SkinFontInfo& category, std::string_view text);
