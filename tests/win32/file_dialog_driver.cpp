/*
 * Answers a file dialog from a second thread, since a modal dialog holds the thread that opened
 * it. The constructor starts run(), which polls for the dialog, reads its texts into seen_ and
 * then types a name or cancels through window messages. No lock guards seen_: seen() joins the
 * thread before handing it out. The dialog's own thread has to keep handling messages meanwhile,
 * or the sent ones never return.
 */
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include "file_dialog_driver.h"

#include "framework/win32/win32_text.h"

#include <chrono>

namespace qv::gui::test {

namespace {

using clock_type = std::chrono::steady_clock;

// Called by EnumWindows for each top-level window; FALSE ends the search at the first match. The
// class #32770 is the system's for dialogs, message boxes included, so another box of this process
// on the screen would be taken as well.
BOOL CALLBACK find_dialog(HWND w, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    wchar_t name[16] = {};
    GetClassNameW(w, name, 16);
    if (process != GetCurrentProcessId() || !IsWindowVisible(w) || std::wstring(name) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

// The dialog of ours on the screen, waiting up to a minute: a loaded
// machine starts Wine's shell components slowly.
HWND wait_for_dialog() {
    const auto end = clock_type::now() + std::chrono::seconds(60);
    while (clock_type::now() < end) {
        HWND found = nullptr;
        EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(20);
    }
    return nullptr;
}

std::string text_of(HWND w) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(w, buffer, 1024);
    return qv::win32::from_utf16(buffer).str();
}

// These queries answer with a length, negative on failure; either a failure or nothing to copy
// gives an empty text.
std::string asked(HWND dialog, UINT message) {
    wchar_t buffer[1024] = {};
    if (SendMessageW(dialog, message, 1024, reinterpret_cast<LPARAM>(buffer)) <= 0) return {};
    return qv::win32::from_utf16(buffer).str();
}

std::vector<std::string> filters_of(HWND dialog) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dialog, cmb1);
    const LRESULT n = list ? SendMessageW(list, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t buffer[512] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. It leaves out the
        // terminator: 511 characters still fit, 512 are skipped.
        if (SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(i), 0) >= 512) continue;
        SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        out.push_back(qv::win32::from_utf16(buffer).str());
    }
    return out;
}

// The file name box: a combo box in the newer template, an edit box in
// the older.
HWND name_box(HWND dialog) {
    HWND w = GetDlgItem(dialog, cmb13);
    return w ? w : GetDlgItem(dialog, edt1);
}

// Hidden counts as gone, even if the window is not yet destroyed.
bool gone_within(HWND w, int ms) {
    const auto end = clock_type::now() + std::chrono::milliseconds(ms);
    while (IsWindow(w) && IsWindowVisible(w)) {
        if (clock_type::now() > end) return false;
        Sleep(20);
    }
    return true;
}

// Posted rather than sent: the handler may put up a box of its own, and a sent message would wait
// until that was answered.
void press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

file_dialog_driver::file_dialog_driver(std::string typed) : typed_(std::move(typed)) {
    thread_ = std::thread([this] { run(); });
}

// Destroying a thread still joinable would end the process. Without a dialog this waits out the
// search's full minute.
file_dialog_driver::~file_dialog_driver() {
    if (thread_.joinable()) thread_.join();
}

// Blocks until run() ends, so the thread that serves the dialog must call it only after the dialog
// has closed.
const shown_file_dialog& file_dialog_driver::seen() {
    if (thread_.joinable()) thread_.join();
    return seen_;
}

void file_dialog_driver::run() {
    HWND dialog = wait_for_dialog();
    if (!dialog) return;
    seen_.found = true;
    seen_.owner = reinterpret_cast<uintptr_t>(GetWindow(dialog, GW_OWNER));
    seen_.owner_enabled = seen_.owner && IsWindowEnabled(reinterpret_cast<HWND>(seen_.owner));
    seen_.title = text_of(dialog);
    seen_.folder = asked(dialog, CDM_GETFOLDERPATH);
    seen_.offered = asked(dialog, CDM_GETSPEC);
    seen_.filters = filters_of(dialog);
    if (typed_.empty()) {
        press(dialog, IDCANCEL);
        return;
    }
    // Sent, so the name is in the box before OK is pressed; the converted text lives until the
    // call returns.
    SendMessageW(name_box(dialog), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(qv::win32::to_utf16(typed_.c_str()).c_str()));
    press(dialog, IDOK);
    seen_.gone_after_ok = gone_within(dialog, 10000);
    if (seen_.gone_after_ok) return;
    // Refused: whatever box it put up goes, then the dialog.
    for (int i = 0; i < 10; ++i) {
        // With no enabled popup left, this gives the dialog itself, which ends the loop.
        HWND box = GetWindow(dialog, GW_ENABLEDPOPUP);
        if (!box || box == dialog) break;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        Sleep(200);
    }
    press(dialog, IDCANCEL);
}

bool window_enabled(uintptr_t window) {
    return IsWindowEnabled(reinterpret_cast<HWND>(window)) != FALSE;
}

} // namespace qv::gui::test
