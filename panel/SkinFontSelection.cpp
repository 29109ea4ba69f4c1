/*
 * Puts a category's font and colours into a device context for the life of an object. Both
 * constructors look the category up and call select, which saves the context's state before it
 * changes the font; they set alignment, colours and mode afterwards, so the saved values are the
 * old ones. Restore puts them back.
 */
#include "panel/SkinFontSelection.h"

#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"

namespace {
const SkinFontInfo& by_name(SkinInfo* skin, const CString& name) {
    return skin ? skin->GetFontInfo(name) : SkinFontInfo::Default();
}
const SkinFontInfo& by_number(SkinInfo* skin, int n) {
    return skin ? skin->GetFontInfoByNumber(n) : SkinFontInfo::Default();
}
} // namespace

SkinFontSelection::SkinFontSelection(SkinInfo* skin, CDC* dc, const CString& name, int alignment) : dc_(dc) {
    const SkinFontInfo& c = by_name(skin, name);
    select(c);
    // Without a context the font is still fetched and held, but there is nothing to set.
    if (!dc_) return;
    dc_->SetTextAlign(alignment == -1 ? TA_LEFT : static_cast<UINT>(alignment));
    dc_->SetTextColor(static_cast<COLORREF>(c.colour));
    dc_->SetBkMode(TRANSPARENT);
}

SkinFontSelection::SkinFontSelection(SkinInfo* skin, CDC* dc, int number, int alignment) : dc_(dc) {
    const SkinFontInfo& c = by_number(skin, number);
    select(c);
    if (!dc_) return;
    UINT align = static_cast<UINT>(alignment);
    // Centre wins when both flags are set.
    if (alignment == -1)
        align = (c.flags & SkinFontInfo::flag_centre) ? TA_CENTER
                : (c.flags & SkinFontInfo::flag_right) ? TA_RIGHT
                                                        : TA_LEFT;
    dc_->SetTextAlign(align);
    dc_->SetTextColor(static_cast<COLORREF>(c.colour));
    // Without a background the white set here stays unseen, since the mode is transparent.
    dc_->SetBkColor(c.background == -1 ? COLORREF(0xFFFFFF) : static_cast<COLORREF>(c.background));
    dc_->SetBkMode(c.background == -1 ? TRANSPARENT : OPAQUE);
}

void SkinFontSelection::select(const SkinFontInfo& c) {
    font_ = c.GetFont();
    if (!dc_) return;
    old_text_ = dc_->GetTextColor();
    old_background_ = dc_->GetBkColor();
    old_mode_ = dc_->GetBkMode();
    old_align_ = dc_->GetTextAlign();
    old_font_ = dc_->SelectObject(font_.get());
}

SkinFontSelection::~SkinFontSelection() {
    // Runs before font_ is released, so the font has left the context by then.
    if (!restored_) Restore();
}

void SkinFontSelection::Restore(CDC* dc) {
    if (!dc) dc = dc_;
    // Set even when there is no context, so the destructor does not restore again.
    restored_ = true;
    if (!dc) return;
    dc->SetBkMode(old_mode_);
    dc->SetTextColor(old_text_);
    dc->SetBkColor(old_background_);
    dc->SetTextAlign(old_align_);
    dc->SelectObject(old_font_);
}
