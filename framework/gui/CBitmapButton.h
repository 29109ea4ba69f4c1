#pragma once
// A button drawn from bitmaps: the face, and optionally the pressed, focused
// and disabled faces; a missing one falls back to the face. UI thread only.

#include "framework/gui/CBitmap.h"
#include "framework/gui/CButton.h"

class CBitmapButton : public CButton {
public:
    // An owner-drawn push button (BS_OWNERDRAW is added).
    bool Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    // Pictures of the library's resource table (0: none); false when the
    // face is missing.
    bool LoadBitmaps(int face, int pressed = 0, int focused = 0, int disabled = 0);
    // The window takes the face's size.
    void SizeToContent();
    void DrawItem(DRAWITEMSTRUCT* item) override;

    CBitmap m_bitmap, m_bitmapSel, m_bitmapFocus, m_bitmapDisabled;
};
