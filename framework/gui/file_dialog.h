#pragma once
// The file dialog as a service that never blocks the host: a request
// returns at once and its answer comes later, exactly once, through the
// completion call, on the UI thread from the pump. Only where an interface
// wants the answer before its call returns (a nested plug-in's request)
// does choose run the dialog to its answer, as a modal dialog does. The
// default service (default_file_dialog.h) runs an installed chooser
// program on Linux and the system's own dialogs on Windows; tests install
// a scripted one (scripted_file_dialog.h). UI thread only.

#include "framework/CString.h"

#include <functional>
#include <vector>

namespace qv::gui {

struct file_dialog_request {
    bool open = true;    // an existing file to open, else a name to save to
    bool any_name = false; // an open dialog that takes any name typed, existing or not
    CString title;
    CString start;       // the name or path it starts from; may be empty
    CString filter_name; // what the patterns are called ("Bank files")
    std::vector<CString> patterns; // "*.fxb"; none: every file
};

// Chosen with the path, or cancelled with an empty path.
using file_dialog_answer = std::function<void(bool chosen, const CString& path)>;

class file_dialog_service {
public:
    virtual ~file_dialog_service() = default;
    virtual void browse(const file_dialog_request& request, file_dialog_answer answer) = 0;
    // Runs the dialog to its answer before returning: true with the path
    // when one was chosen. The layer is pumped meanwhile, so its windows
    // keep painting. Nothing is chosen (at once) off the layer's thread,
    // without a started layer, or while another such dialog runs.
    bool choose(const file_dialog_request& request, CString& path);

protected:
    // choose's dialog, on the layer's thread, one at a time. This one
    // pumps until browse answers, so it chooses nothing where the pump
    // cannot run (inside a pump or a paint).
    virtual bool run_to_answer(const file_dialog_request& request, CString& path);
};

// The installed service: the default one until another is installed.
file_dialog_service& file_dialogs();
// Installs a service, not owned (null: the default again); answers the
// previous one (null for the default).
file_dialog_service* set_file_dialog_service(file_dialog_service* service);
inline void browse_for_file(const file_dialog_request& request, file_dialog_answer answer) {
    file_dialogs().browse(request, std::move(answer));
}

inline bool choose_file(const file_dialog_request& request, CString& path) {
    return file_dialogs().choose(request, path);
}

// The request for files of a kind: the kind is an extension without its
// dot ("fxb"); an empty kind means every file.
file_dialog_request request_for_kind(bool open, const CString& kind, const CString& start);

} // namespace qv::gui
