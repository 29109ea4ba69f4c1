/*
 * Opens a dialog as a popup window, lets OnInitDialog make its controls, and turns keys and
 * commands into focus moves and calls of OnOK and OnCancel. PreTranslateMessage takes Tab, Enter
 * and Escape unless the focused control claims them; Enter and Escape become WM_COMMAND messages
 * to the dialog itself, which OnCommand sorts. Tab stops and the default button are looked up
 * among the live children at each use, so hiding, disabling or destroying a control needs no
 * bookkeeping.
 */
#include "framework/gui/CDialog.h"

#include "framework/gui/CButton.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/system_metrics.h"
#include "framework/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool CDialog::CreateModeless(const char* caption, const CRect& client, CWnd* owner, DWORD style) {
    style = (style & ~WS_CHILD) | WS_POPUP;
    CRect r = client;
    // The caller gives the client area, so the frame is added around it; the style must be final
    // by now, as it decides how thick the frame is.
    AdjustWindowRectEx(&r, style, false, 0);
    bool visible = (style & WS_VISIBLE) != 0;
    // Shown once its controls are made, so it never shows half built.
    if (!CreateEx(0, "", caption, style & ~WS_VISIBLE, r, owner, 0)) return false;
    // OnInitDialog may destroy the window, so the handle is kept and looked up afterwards instead
    // of asking a member.
    HWND me = GetSafeHwnd();
    bool focus = OnInitDialog();
    if (CWnd::FromHandle(me) != this) return false;
    if (visible) ShowWindow(SW_SHOW);
    if (focus) {
        std::vector<CWnd*> stops = tab_stops();
        if (!stops.empty()) stops.front()->SetFocus();
    }
    // Showing and focusing run handlers that may close the dialog too, so the answer is checked
    // once more.
    return CWnd::FromHandle(me) == this;
}

std::vector<CWnd*> CDialog::tab_stops() const {
    std::vector<CWnd*> stops;
    for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowVisible() && c->IsWindowEnabled()) stops.push_back(c);
    // Handles grow with each window made: their order is the order of making.
    std::sort(stops.begin(), stops.end(), [](CWnd* a, CWnd* b) { return a->GetSafeHwnd() < b->GetSafeHwnd(); });
    return stops;
}

CWnd* CDialog::default_button() const {
    for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
        if (dynamic_cast<CButton*>(c) && (c->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON && c->IsWindowEnabled())
            return c;
    return nullptr;
}

void CDialog::move_focus(int direction) {
    std::vector<CWnd*> stops = tab_stops();
    if (stops.empty()) return;
    CWnd* focus = GetFocus();
    auto at = std::find(stops.begin(), stops.end(), focus);
    int n = int(stops.size());
    // Adding n keeps the sum from going negative, since % keeps the sign: with 3 stops, going back
    // from 0 gives (0 - 1 + 3) % 3 = 2. A focus outside the stops enters at the first one going
    // forward and at the last going back.
    int i = at == stops.end() ? (direction > 0 ? 0 : n - 1) : (int(at - stops.begin()) + direction + n) % n;
    GotoDlgCtrl(stops[size_t(i)]);
}

void CDialog::NextDlgCtrl() { move_focus(1); }
void CDialog::PrevDlgCtrl() { move_focus(-1); }

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control && IsChild(control)) control->SetFocus();
}

bool CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return false;
    CWnd* focus = CWnd::FromHandle(msg->hwnd);
    if (!focus || (focus != this && !IsChild(focus))) return false;
    UINT wants = focus->SendMessage(WM_GETDLGCODE, msg->wParam, 0);
    bool key = msg->message == WM_KEYDOWN;
    UINT k = UINT(msg->wParam);
    bool tab = key ? k == VK_TAB : k == '\t';
    bool enter = key ? k == VK_RETURN : k == '\r';
    bool escape = key ? k == VK_ESCAPE : k == 27;
    // Escape is always the dialog's; Tab unless the control takes tabs;
    // Enter unless it takes every key (a multi-line box).
    if (!tab && !enter && !escape) return false;
    if ((tab && (wants & DLGC_WANTTAB)) || (enter && (wants & DLGC_WANTALLKEYS))) return false;
    if (!key) return true; // the key's character is spent with the key
    if (tab) {
        if (GetKeyState(VK_SHIFT) < 0) PrevDlgCtrl();
        else NextDlgCtrl();
    } else if (escape) {
        // Sent as a button click, so the key and a real button take the same path. The handler may
        // destroy the dialog, so no member is touched after the send.
        SendMessage(WM_COMMAND, MAKEWPARAM(qv::IDCANCEL, BN_CLICKED), 0);
    } else if (CWnd* def = default_button()) {
        SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(def->GetDlgCtrlID()), BN_CLICKED), LPARAM(def->GetSafeHwnd()));
    } else {
        NextDlgCtrl();
    }
    return true;
}

bool CDialog::OnCommand(WPARAM w, LPARAM) {
    // Only a click or a menu command: an edit box with id 1 tells EN_ codes.
    if (HIWORD(w) != BN_CLICKED) return false;
    switch (LOWORD(w)) {
    case qv::IDOK: OnOK(); return true;
    case qv::IDCANCEL: OnCancel(); return true;
    default: return false;
    }
}

bool CDialog::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    return true;
}

void CDialog::SetDlgItemText(int id, const char* text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CDialog::GetDlgItemText(int id, CString& text) const {
    text.Empty();
    if (CWnd* c = GetDlgItem(id)) c->GetWindowText(text);
    return text.GetLength();
}

void CDialog::SetDlgItemInt(int id, int value) {
    // The longest int, -2147483648, takes 11 characters and the terminator.
    char s[16];
    std::snprintf(s, sizeof s, "%d", value);
    SetDlgItemText(id, s);
}

int CDialog::GetDlgItemInt(int id, bool* ok) const {
    CString text;
    GetDlgItemText(id, text);
    text.Trim();
    const char* s = text.c_str();
    char* end = nullptr;
    // Parsing in 64 bits lets the range check catch what an int cannot hold: 2147483648 parses but
    // is refused. An empty text leaves end at s, and "12a" stops at the a, so both fail.
    long long v = std::strtoll(s, &end, 10);
    bool good = end != s && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
    if (ok) *ok = good;
    return good ? int(v) : 0;
}

// On failure value keeps what the caller had in it.
bool CDialog::GetDlgItemIntInRange(int id, int lo, int hi, int& value) {
    bool ok = false;
    const int v = GetDlgItemInt(id, &ok);
    if (ok && v >= lo && v <= hi) {
        value = v;
        return true;
    }
    qv::message_box(CString::Formatted("Please enter an integer between %d and %d.", lo, hi), "Corvalune",
                    qv::MB_OK | qv::MB_ICONEXCLAMATION);
    if (CWnd* item = GetDlgItem(id)) {
        GotoDlgCtrl(item);
        if (auto* edit = dynamic_cast<CEdit*>(item)) edit->SetSel(0, -1);
    }
    return false;
}
