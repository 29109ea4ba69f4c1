/*
 * Makes the shell dialogs' font and works out, in screen pixels, where a dialog is placed.
 */
#include "shell/dialog_units.h"

#include "framework/gui/CWnd.h"

namespace dialog_units {

bool make_font(CFont& font) {
    return font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

CRect centred_over(CWnd* owner, int width_units, int height_units, CPoint fallback) {
    const CSize size(x(width_units), y(height_units));
    CPoint at = fallback;
    if (owner && owner->GetSafeHwnd()) {
        CRect o;
        owner->GetWindowRect(&o);
        // For an owner at left 100 and 400 wide, a 152-unit dialog (228 pixels) starts at 100 +
        // 172 / 2 = 186.
        at = CPoint(o.left + (o.Width() - size.cx) / 2, o.top + (o.Height() - size.cy) / 2);
    }
    return CRect(at, size);
}

} // namespace dialog_units
