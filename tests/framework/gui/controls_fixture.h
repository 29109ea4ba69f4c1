#pragma once
// A top-level window that holds controls and writes the notices they send
// into a log: "command ID CODE", "vscroll CODE POS", "hscroll CODE POS",
// "notify ID CODE".

#include "framework/gui/CWnd.h"

#include <string>
#include <vector>

namespace qv::gui::test {

class control_host : public CWnd {
public:
    bool make(const CRect& screen = CRect(40, 40, 440, 340));
    std::vector<std::string> log;
    // Commands with a code of these are left out of the log (focus notices).
    std::vector<UINT> quiet_codes;
    bool refuse_delta = false; // answers UDN_DELTAPOS with "refused"
    int count(const std::string& entry) const;

protected:
    bool OnCommand(WPARAM w, LPARAM l) override;
    bool OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    bool OnEraseBkgnd(CDC* dc) override;
};

} // namespace qv::gui::test
