/*
 * Turns presses and releases, by mouse or space bar, into positions written to the watched
 * parameter and then to the menu mapper. Both inputs go through press and release, which hold the
 * difference between a momentary button and a toggle. The text colour follows the parameter's
 * value, not the press itself.
 */
#include "panel/CMyTextButton.h"

#include "document/generic_parameter.h"
#include "framework/gui/window_constants.h"
#include "panel/SkinFontInfo.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/skin_text.h"

CMyTextButton::CMyTextButton(const CString& text, const CRect& rect, COLORREF on, COLORREF off,
                             control_mapper_bmc_menu* mapper)
    : CMyTextLabel(text, rect, false), off_(off), on_(on), mapper_(mapper) {
    if (mapper_) mapper_->SetOwnerVisual(this);
}

// Defined here, where the mapper's type is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
CMyTextButton::~CMyTextButton() = default;

void CMyTextButton::OnValueChanged() {
    generic_parameter* p = GetWatched();
    if (!p) return;
    // Exactly one half still shows the off colour.
    COLORREF c = p->GetValueNormalised() > 0.5f ? on_ : off_;
    // Before the button has a skin this stays the mark, which opening takes.
    if (c == category_colour) c = static_cast<COLORREF>(skin_category(GetSkin(), GetFontCategory()).colour);
    SetTextColor(c);
}

void CMyTextButton::write(float position) {
    handler_guard keep(this);
    if (generic_parameter* p = GetWatched()) p->SetValueNormalised(position);
    // The parameter write may doom the button, and the mapper is then left alone. The guard keeps
    // the object valid up to this test.
    if (mapper_ && !IsDoomed()) mapper_->OnPositionChanged(position);
}

void CMyTextButton::press() {
    if (!toggle) {
        write(1.0f);
        return;
    }
    // A toggle flips what it shows.
    generic_parameter* p = GetWatched();
    // Only an exact 0 turns on: 0.3 goes to 0, as does a button without a parameter.
    write(p && p->GetValueNormalised() == 0.0f ? 1.0f : 0.0f);
}

void CMyTextButton::release() {
    if (!toggle) write(0.0f);
}

void CMyTextButton::OnCommand(int id, int x, int y) {
    if (mapper_) mapper_->OnCommand(GetViewKind(), id);
    else CMyTextLabel::OnCommand(id, x, y);
}

void CMyTextButton::OnPaintLButtonDown(unsigned flags, int x, int y) {
    if (!TestFlags(VF_READ_ONLY)) {
        SetCapture();
        press();
        if (IsDoomed()) return;
    }
    CMyTextLabel::OnPaintLButtonDown(flags, x, y);
}

void CMyTextButton::OnPaintLButtonUp(unsigned flags, int x, int y) {
    // Holding the capture means that the press was acted on here. A read-only button never takes
    // it, so its release goes to the label.
    if (GetCapture() == this) {
        ReleaseCapture();
        release();
        return;
    }
    CMyTextLabel::OnPaintLButtonUp(flags, x, y);
}

void CMyTextButton::OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    if (key == VK_SPACE && !TestFlags(VF_READ_ONLY)) press();
    else CMyTextLabel::OnPaintKeyDown(key, repeat, flags);
}

void CMyTextButton::OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    if (key == VK_SPACE && !TestFlags(VF_READ_ONLY)) release();
    else CMyTextLabel::OnPaintKeyUp(key, repeat, flags);
}
