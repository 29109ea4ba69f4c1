#pragma once
// A folder chooser made of the file dialog: it offers every file, starts in
// the given folder, takes any name typed (existing or not) and answers the
// folder of what was chosen, the path cut back to its last separator.
// Nothing in the plug-in opens it. Like every file dialog of the layer it
// never blocks: the answer comes later, once, from the pump. UI thread only.

#include "framework/CString.h"
#include "framework/gui/file_dialog.h"

#include <functional>

class CWnd;

class DirDialog {
public:
    // Chosen with the folder (document form, ending in a backslash; empty
    // when the chosen name held no separator), or cancelled.
    using answer = std::function<void(bool chosen, const CString& folder)>;

    // The parent is the window it is opened for; it is not told, as every
    // dialog of the layer is owned by the editor that has the keys (the
    // chooser program on Linux by none).
    DirDialog(CWnd* parent, const CString& title, const CString& start_folder);

    const qv::gui::file_dialog_request& request() const { return request_; }
    void browse(answer done) const;

    // The chosen path with characters taken off its end until it ends
    // with a backslash ("/" reads as one).
    static CString folder_of(const CString& chosen);

private:
    qv::gui::file_dialog_request request_;
};
