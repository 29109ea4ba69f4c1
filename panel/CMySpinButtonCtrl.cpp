/*
 * Steps a number in a buddy edit box and lets that box write it to the parameter. The up-down
 * control puts the new number into the buddy's text, and the scroll message that follows makes the
 * buddy commit. A change of the parameter comes back as a new position.
 */
#include "panel/CMySpinButtonCtrl.h"

#include "document/generic_parameter.h"
#include "engine/helpers.h"
#include "panel/CMyEdit.h"
#include "panel/SkinFontInfo.h"
#include "panel/skin_text.h"

#include <algorithm>

namespace {
constexpr DWORD spin_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | UDS_SETBUDDYINT | UDS_ARROWKEYS;
} // namespace

CMySpinButtonCtrl::~CMySpinButtonCtrl() { Close(); }

void CMySpinButtonCtrl::Open() {
    CWnd* parent = parent_window();
    if (!parent || !Create(spin_style, GetRectInWindow(), parent, control_id)) return;
    if (buddy_) {
        // The buddy's window must exist to be attached.
        if (!buddy_->HasWindow() && buddy_->GetParent()) buddy_->Open();
        if (buddy_->HasWindow()) SetBuddy(buddy_);
    }
    OnEditableChanged();
    if (generic_parameter* p = GetWatched()) {
        // The range goes before the position, because the control clamps a position to the range
        // it has at that moment.
        SetRange32(p->GetEnumLowValue(), p->GetEnumHighValue());
        OnValueChanged();
    } else {
        SetRange32(1, 128);
        SetPos32(1);
    }
    CVisualOb::Open();
}

void CMySpinButtonCtrl::OnValueChanged() {
    if (generic_parameter* p = GetWatched(); p && HasWindow()) SetPos32(text_to_int(p->GetValueText(), 10));
}

void CMySpinButtonCtrl::OnEditableChanged() {
    if (generic_parameter* p = GetWatched(); p && HasWindow()) EnableWindow(p->IsEditable());
}

bool CMySpinButtonCtrl::OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message != WM_VSCROLL) return false;
    // Committed at once and whatever the buddy's modified mark says, since the number came from
    // the arrows and not from typing.
    if (buddy_) buddy_->CommitText();
    return true;
}

void CMySpinButtonCtrl::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    activate();
    // Activation runs other code first, so the press goes on only if the spin and its window are
    // still there.
    if (!IsDoomed() && HasWindow()) CSpinButtonCtrl::OnLButtonDown(flags, p);
}

CSize CMySpinButtonCtrl::GetPreferredSize() {
    const CSize c = skin_category(GetSkin(), "control_edit").GetCharSize();
    // At least 18 by 20 pixels: a character of 7 by 13 gives 18 by 20, one of 10 by 24 gives 18 by
    // 24.
    return {std::max<int>(c.cx, 18), std::max<int>(c.cy, 20)};
}
