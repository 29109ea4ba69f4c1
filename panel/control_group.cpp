/*
 * Gives a container's children a plain group that passes keyboard focus on to them.
 */
#include "panel/control_group.h"

#include "framework/gui/CWnd.h"
#include "panel/GroupLoose.h"

control_group::control_group(CContainer* container) : CMyView_base(container) {
    SetFlags(VF_OWNED_BY_PARENT, true);
}

control_group::~control_group() { Close(); }

void control_group::SetFocus() {
    // GetKeyState is negative while Shift is down. The group takes the focus itself when no child
    // accepts it.
    if (!FocusChildInTabOrder(GetKeyState(VK_SHIFT) < 0)) CMyView_base::SetFocus();
}

CSize control_group::GetPreferredSize() { return extent_of_preferred(this); }
