#pragma once
// The system's open and save dialogs (GetOpenFileNameW and
// GetSaveFileNameW of comdlg32.dll) as a file dialog request asks for
// them: its title, its patterns as the filter (with "All Files" after
// them), the first pattern's extension as the default one, and the start
// split into the folder it opens in and the name it offers. Modal the
// Windows way: the owner's top window is disabled and the dialog runs its
// own message loop until it is answered. The process's working folder is
// kept. No header of the system here. The thread of the owner's window.

#include "framework/gui/file_dialog.h"

#include <cstdint>

namespace qv::gui::win32 {

enum class comdlg_outcome { chosen, cancelled, failed };

// owner: a window of the system, or 0 for none. Chosen: the path in
// UTF-8; failed: why, said for a message.
comdlg_outcome run_comdlg_file_dialog(const file_dialog_request& request, uintptr_t owner, CString& path,
                                      CString& why);

// Whether a window of the system lies inside another's (an editor's top
// window in a host's), so the dialog it owns disables the host's window.
bool is_embedded_window(uintptr_t window);

} // namespace qv::gui::win32
