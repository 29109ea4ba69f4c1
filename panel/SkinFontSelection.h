#pragma once
// Selects a skin's font category into a device context while text is
// drawn, and puts back what it replaced (font, text and background colour,
// background mode, alignment) on Restore or, at the latest, when it goes.
// It holds the font, so the font outlives the selection even when the
// cache lets it go. UI thread.

#include "framework/CString.h"
#include "framework/gui/gui_types.h"

#include <memory>

class CDC;
class CFont;
class SkinFontInfo;
class SkinInfo;

class SkinFontSelection {
public:
    // By name: alignment -1 is left; transparent background. A null skin
    // gives the default category.
    SkinFontSelection(SkinInfo* skin, CDC* dc, const CString& category, int alignment = -1);
    // By number: alignment -1 is the category's (centre, right, else left);
    // the category's background, opaque, when it has one.
    SkinFontSelection(SkinInfo* skin, CDC* dc, int category_number, int alignment = -1);
    ~SkinFontSelection();
    SkinFontSelection(const SkinFontSelection&) = delete;
    SkinFontSelection& operator=(const SkinFontSelection&) = delete;

    // Background mode, text colour, background colour, alignment, then the
    // font, as they were; into the context given (null: the selection's).
    void Restore(CDC* dc = nullptr);

private:
    void select(const SkinFontInfo& category);

    CDC* dc_;
    std::shared_ptr<CFont> font_;
    CFont* old_font_ = nullptr;
    COLORREF old_text_ = 0, old_background_ = 0;
    int old_mode_ = 0;
    UINT old_align_ = 0;
    bool restored_ = false;
};
