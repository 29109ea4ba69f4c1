/*
 * Sends 1 while pressed and 0 when let go, from the mouse or the space bar, through one write
 * method that serves the watched parameter, the mapper and the feature. The window's own button
 * handling runs before each write. Mouse handling can end with the window gone, so those handlers
 * test for it before they write.
 */
#include "panel/CMyButton.h"

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "panel/SkinFontInfo.h"
#include "panel/control_mapper.h"
#include "panel/skin_text.h"

namespace {
constexpr DWORD button_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
} // namespace

CMyButton::CMyButton(const CString& caption, const CRect& rect, control_mapper_bmc* press_mapper)
    : caption_(caption), mapper_(press_mapper) {
    SetFlags(uint32_t(VF_TOOL_TIP_FROM_PARENT) | VF_ACCEPTS_FOCUS | VF_TOOL_TIP | VF_MENU_FROM_PARENT |
                 VF_CENTRE_IN_CELL,
             true);
    SetRect(rect);
}

// The window and the connection end while the members they use still exist.
CMyButton::~CMyButton() {
    Close();
    position_.Disconnect();
}

bool CMyButton::GetFeature(int index, feature_description& d) {
    if (index != 0) return false;
    d.SetControl("Position", DT_FLOAT, &position_);
    return true;
}

void CMyButton::Open() {
    CWnd* parent = parent_window();
    if (!parent || !Create(caption_.c_str(), button_style, GetRectInWindow(), parent, control_id)) return;
    // A window does not own the font it is given, so the member keeps it alive.
    font_ = skin_category_font(GetSkin(), "control_edit");
    SetFont(font_.get());
    CVisualOb::Open();
    EnableToolTips(true);
}

CSize CMyButton::GetPreferredSize() {
    if (caption_.IsEmpty()) return {20, 15};
    const CSize s = skin_text_extent(skin_category(GetSkin(), "control_edit"), caption_.view());
    // The margin is 4 pixels at each side and 2 above and below: a text of 40 x 13 gives 48 x 17.
    return {s.cx + 8, s.cy + 4};
}

void CMyButton::write(float position) {
    if (generic_parameter* p = GetWatched()) p->SetValueNormalised(position);
    // The parameter and the mapper are both optional; the feature gets the value in either case.
    if (mapper_) mapper_->OnPositionChanged(position);
    position_.SetValue(position);
}

void CMyButton::OnLButtonDown(UINT flags, CPoint p) {
    handler_guard keep(this);
    // The handle is taken beforehand, since afterwards it is compared to see whether the same
    // window still belongs to this object.
    const HWND h = GetSafeHwnd();
    CButton::OnLButtonDown(flags, p);
    if (qv::gui::still_there(h, this) && !IsDoomed()) write(1.0f);
}

void CMyButton::OnLButtonUp(UINT flags, CPoint p) {
    handler_guard keep(this);
    const HWND h = GetSafeHwnd();
    CButton::OnLButtonUp(flags, p);
    if (qv::gui::still_there(h, this) && !IsDoomed()) write(0.0f);
}

void CMyButton::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    CButton::OnKeyDown(key, repeat, flags);
    // Key repeat writes 1 again while the bar is held.
    if (key == VK_SPACE) write(1.0f);
}

void CMyButton::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    CButton::OnKeyUp(key, repeat, flags);
    if (key == VK_SPACE) write(0.0f);
}

void CMyButton::OnSetFocus(CWnd* old) {
    handler_guard keep(this);
    CButton::OnSetFocus(old);
    activate();
}
