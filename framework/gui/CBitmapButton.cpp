/*
 * Paints a button by copying one of up to four pictures, chosen from the item state at each
 * drawing. LoadBitmaps must have found a face before SizeToContent has an effect.
 */
#include "framework/gui/CBitmapButton.h"

// The type bits are cleared first, since BS_OWNERDRAW is a value within that field and not a
// separate flag.
bool CBitmapButton::Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CButton::Create(caption, (style & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, parent, id);
}

bool CBitmapButton::LoadBitmaps(int face, int pressed, int focused, int disabled) {
    // Old pictures go first, so an id of 0 leaves its slot empty and drawing can fall back.
    for (CBitmap* b : {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled}) b->DeleteObject();
    if (pressed) m_bitmapSel.LoadBitmap(pressed);
    if (focused) m_bitmapFocus.LoadBitmap(focused);
    if (disabled) m_bitmapDisabled.LoadBitmap(disabled);
    return m_bitmap.LoadBitmap(face);
}

void CBitmapButton::SizeToContent() {
    if (m_bitmap.IsEmpty()) return;
    SetWindowPos(nullptr, 0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    CBitmap* pic = &m_bitmap;
    // Disabled wins over pressed and pressed over focused: a focused button held down shows
    // m_bitmapSel.
    if ((item->itemState & ODS_DISABLED) && !m_bitmapDisabled.IsEmpty()) pic = &m_bitmapDisabled;
    else if ((item->itemState & ODS_SELECTED) && !m_bitmapSel.IsEmpty()) pic = &m_bitmapSel;
    else if ((item->itemState & ODS_FOCUS) && !m_bitmapFocus.IsEmpty()) pic = &m_bitmapFocus;
    if (pic->IsEmpty()) return;
    CDC src;
    src.CreateCompatibleDC(item->hDC);
    src.SelectObject(pic);
    item->hDC->BitBlt(item->rcItem.left, item->rcItem.top, pic->GetWidth(), pic->GetHeight(), &src, 0, 0, SRCCOPY);
}
