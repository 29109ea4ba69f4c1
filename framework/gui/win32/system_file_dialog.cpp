#include "framework/gui/win32/system_file_dialog.h"

#include "framework/gui/default_file_dialog.h"
#include "framework/gui/ui_tasks.h"
#include "framework/gui/win32/comdlg_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"

namespace qv::gui {
namespace {

// The system's window of the editor the dialog is for: the one with the
// keys (a click in an editor gives it them), else the first open.
native_window dialog_owner() {
    if (native_window w = display_window_of(focus_window()); win32::is_embedded_window(w)) return w;
    for (HWND root : root_windows())
        if (native_window w = display_window_of(root); win32::is_embedded_window(w)) return w;
    return 0;
}

bool run_dialog(const file_dialog_request& request, CString& path) {
    static bool showing = false;
    path.Empty();
    if (showing) return false;
    showing = true;
    CString why;
    const win32::comdlg_outcome outcome = win32::run_comdlg_file_dialog(request, dialog_owner(), path, why);
    showing = false;
    if (outcome == win32::comdlg_outcome::failed)
        message_box("The file dialog could not start: " + why, "Corvalune", MB_OK | MB_ICONWARNING);
    return outcome == win32::comdlg_outcome::chosen;
}

} // namespace

void system_file_dialog::browse(const file_dialog_request& request, file_dialog_answer answer) {
    // Its answer comes from the pump, as every dialog's does.
    if (!started()) {
        message_box("No file dialog without a window open.", "Corvalune", MB_OK | MB_ICONWARNING);
        run_from_pump([answer] { answer(false, CString()); });
        return;
    }
    run_from_pump([request, answer] {
        CString path;
        const bool chosen = run_dialog(request, path);
        answer(chosen, path);
    });
}

bool system_file_dialog::run_to_answer(const file_dialog_request& request, CString& path) {
    return run_dialog(request, path);
}

file_dialog_service& default_file_dialog() {
    static system_file_dialog dialog;
    return dialog;
}

} // namespace qv::gui
