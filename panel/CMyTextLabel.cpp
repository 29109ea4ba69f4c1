/*
 * Draws one line of text in the font of a skin category. The text comes from the creator, from the
 * watched parameter's display text or from a text notification, and the setters repaint after
 * storing their value. Alignment and transparency are bits of one flag word that Paint reads
 * afresh each time.
 */
#include "panel/CMyTextLabel.h"

#include "document/generic_parameter.h"
#include "engine/notification_codes.h"
#include "framework/gui/CDC.h"
#include "framework/gui/gdi_constants.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinFontSelection.h"
#include "panel/skin_text.h"

CMyTextLabel::CMyTextLabel(const CString& text, const CRect& rect, bool transparent)
    : label_flags_(transparent ? uint32_t(label_transparent) : 0u), text_(text) {
    SetRect(rect);
}

void CMyTextLabel::SetText(const CString& text) {
    text_ = text;
    Repaint();
}

void CMyTextLabel::set_label_flag(uint32_t bit, bool on) {
    label_flags_ = on ? label_flags_ | bit : label_flags_ & ~bit;
    Repaint();
}

void CMyTextLabel::SetTransparent(bool on) { set_label_flag(label_transparent, on); }
void CMyTextLabel::SetCentered(bool on) { set_label_flag(label_centred, on); }
void CMyTextLabel::SetRightAligned(bool on) { set_label_flag(label_right, on); }

void CMyTextLabel::SetTextColor(COLORREF c) {
    text_colour_ = c;
    Repaint();
}

void CMyTextLabel::SetBackgroundColor(COLORREF c) {
    background_ = c;
    Repaint();
}

void CMyTextLabel::OnValueChanged() {
    if (generic_parameter* p = GetWatched()) SetText(p->GetDisplayText());
}

void CMyTextLabel::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    // The datum is the address of a CString, and a zero one is left to the base.
    if (code == NOTIFY_TEXT_CHANGED && datum) {
        SetText(*reinterpret_cast<const CString*>(datum));
        return;
    }
    CPaintObject::OnNotify(notifier, code, datum);
}

void CMyTextLabel::Open() {
    // The mark for the category's colour is resolved here, as the skin is needed for it. The
    // result replaces the mark, so a later change of category does not alter the colour.
    if (text_colour_ == category_colour)
        text_colour_ = static_cast<COLORREF>(skin_category(GetSkin(), category_).colour);
    CPaintObject::Open();
}

void CMyTextLabel::Paint(CDC* dc) {
    SkinFontSelection font(GetSkin(), dc, category_);
    dc->SetBkColor(background_);
    dc->SetTextColor(text_colour_);
    const CRect r = GetClientRect();
    int x = 0;
    UINT align = TA_LEFT;
    // x is the point the text is aligned to: in a label 80 wide it is 40 for centred, 80 for right
    // and 0 for left. Centred wins if both bits are set.
    if (label_flags_ & label_centred) align = TA_CENTER, x = r.Width() / 2;
    else if (label_flags_ & label_right) align = TA_RIGHT, x = r.Width();
    dc->SetTextAlign(align | TA_TOP);
    // ETO_OPAQUE fills the whole rectangle with the background colour, so a transparent label
    // leaves it out. The text is clipped to the label either way.
    const UINT options = ETO_CLIPPED | ((label_flags_ & label_transparent) ? 0 : ETO_OPAQUE);
    dc->ExtTextOut(x, 0, options, &r, text_);
    font.Restore();
}

CSize CMyTextLabel::GetPreferredSize() {
    // Empty text is measured as a space, so that the label keeps the height of a line.
    return skin_text_extent(skin_category(GetSkin(), category_), text_.IsEmpty() ? " " : text_.view());
}
