/*
 * Keeps a vertical track bar and the watched parameter in step. Changes of the parameter move the
 * thumb, and scroll messages from the bar write the parameter.
 */
#include "panel/CMySliderCtrl.h"

#include "document/generic_parameter.h"

#include <cmath>

namespace {
constexpr DWORD slider_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBS_VERT | TBS_AUTOTICKS;
} // namespace

// It takes the focus it is given, so that its keys reach it.
CMySliderCtrl::CMySliderCtrl() { SetFlags(VF_CENTRE_IN_CELL | VF_ACCEPTS_FOCUS, true); }

CMySliderCtrl::~CMySliderCtrl() { Close(); }

void CMySliderCtrl::Open() {
    CWnd* parent = parent_window();
    if (!parent || !Create(slider_style, GetRectInWindow(), parent, control_id)) return;
    SetTicFreq(10);
    SetRange(0, 100, false);
    CVisualOb::Open();
    // Called last, because it does nothing until the window exists.
    OnValueChanged();
}

void CMySliderCtrl::OnValueChanged() {
    generic_parameter* p = GetWatched();
    if (!p || !HasWindow()) return;
    // The added 0.5 rounds to the nearest position: 0.25 gives 100 - 25 + 0.5 = 75.5, cut to 75.
    SetPos(static_cast<int>(std::trunc(100.0 - p->GetValueNormalised() * 100.0 + 0.5)));
    CWnd::Invalidate(true);
}

bool CMySliderCtrl::OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message != WM_VSCROLL) return false;
    // The inverse of OnValueChanged: position 75 gives (100 - 75) * 0.01 = 0.25.
    if (generic_parameter* p = GetWatched()) p->SetValueNormalised(float((GetRangeMax() - GetPos()) * 0.01));
    return true;
}

void CMySliderCtrl::OnSetFocus(CWnd* old) {
    handler_guard keep(this);
    CSliderCtrl::OnSetFocus(old);
    activate();
}
