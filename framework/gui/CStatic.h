#pragma once
// A static text: its window text in its font, left, centred (SS_CENTER) or
// right (SS_RIGHT), wrapped at word breaks unless SS_LEFTNOWORDWRAP, "&"
// underlining unless SS_NOPREFIX; grey while disabled. Takes no input.
// UI thread only.

#include "framework/gui/control_constants.h"

class CStatic : public CWnd {
public:
    bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id = 0xFFFF);

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnEnable(bool) override { Invalidate(false); }
    UINT OnGetDlgCode() override { return DLGC_STATIC; }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;
};
