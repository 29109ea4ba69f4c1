/*
 * Reports control events to the parent window, as WM_COMMAND or as WM_NOTIFY with a header filled
 * in here; without a parent nothing is sent.
 */
#include "framework/gui/control_constants.h"

namespace qv::gui {

void notify_parent(CWnd* control, UINT code) {
    CWnd* parent = control->GetParent();
    if (!parent) return;
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(control->GetDlgCtrlID()), code), LPARAM(control->GetSafeHwnd()));
}

LRESULT notify_parent(CWnd* control, NMHDR& header, UINT code) {
    CWnd* parent = control->GetParent();
    if (!parent) return 0;
    // SendMessage returns after the parent has handled it, so the header may live on the caller's
    // stack.
    header.hwndFrom = control->GetSafeHwnd();
    header.idFrom = UINT_PTR(control->GetDlgCtrlID());
    header.code = code;
    return parent->SendMessage(WM_NOTIFY, header.idFrom, LPARAM(&header));
}

} // namespace qv::gui
