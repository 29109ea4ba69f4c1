/*
 * Turns the messages that controls send their parent into lines of text in order of arrival, so a
 * test can compare a whole exchange at once. It also answers them, which lets a test refuse a
 * step.
 */
#include "controls_fixture.h"

#include "framework/gui/control_constants.h"
#include "framework/gui/system_metrics.h"

#include <algorithm>

namespace qv::gui::test {

bool control_host::make(const CRect& screen) { return Create("", "host", WS_POPUP | WS_VISIBLE, screen, nullptr, 0); }

int control_host::count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

bool control_host::OnCommand(WPARAM w, LPARAM) {
    // The low word is the control's ID and the high word the notification code; a quieted command
    // still counts as handled.
    if (std::find(quiet_codes.begin(), quiet_codes.end(), HIWORD(w)) == quiet_codes.end())
        log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
    return true;
}

bool control_host::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
    const auto* h = reinterpret_cast<const NMHDR*>(l);
    // The code is written as a signed int, so expected lines must cast their constant the same
    // way.
    log.push_back("notify " + std::to_string(w) + " " + std::to_string(int(h->code)));
    *result = h->code == UDN_DELTAPOS && refuse_delta ? 1 : 0;
    return true;
}

void control_host::OnVScroll(UINT code, UINT pos, CWnd*) {
    log.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos));
}

void control_host::OnHScroll(UINT code, UINT pos, CWnd*) {
    log.push_back("hscroll " + std::to_string(code) + " " + std::to_string(pos));
}

bool control_host::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    return true;
}

} // namespace qv::gui::test
