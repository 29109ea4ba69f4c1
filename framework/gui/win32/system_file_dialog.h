#pragma once
// The default file dialog on Windows: the system's own open and save
// dialogs (comdlg_file_dialog.h), owned by the editor that has the keys
// (else by the first editor open), so the host's window is disabled while
// one shows. A request's dialog runs from the next pump, inside which its
// own message loop serves the thread's windows until it is answered; a
// dialog run to its answer runs at once, inside a pump or not. One dialog
// at a time: a request while one shows ends as cancelled. Without a
// started layer, or when the system's dialog cannot start, the request
// ends as cancelled with one message in the message sink. UI thread only.

#include "framework/gui/file_dialog.h"

namespace qv::gui {

class system_file_dialog : public file_dialog_service {
public:
    void browse(const file_dialog_request& request, file_dialog_answer answer) override;

protected:
    bool run_to_answer(const file_dialog_request& request, CString& path) override;
};

} // namespace qv::gui
