#include "framework/gui/file_dialog.h"

#include "framework/gui/chooser_file_dialog.h"
#include "framework/process_launcher.h"

namespace qv::gui {
namespace {

file_dialog_service*& installed() {
    static file_dialog_service* s = nullptr;
    return s;
}

file_dialog_service& default_service() {
    static chooser_file_dialog chooser(os_process_launcher(), &chooser_file_dialog::find_on_path);
    return chooser;
}

} // namespace

file_dialog_service& file_dialogs() { return installed() ? *installed() : default_service(); }

file_dialog_service* set_file_dialog_service(file_dialog_service* service) {
    file_dialog_service* old = installed();
    installed() = service;
    return old;
}

file_dialog_request request_for_kind(bool open, const CString& kind, const CString& start) {
    file_dialog_request r;
    r.open = open;
    r.start = start;
    r.title = open ? "Open" : "Save As";
    if (!kind.IsEmpty()) {
        CString upper = kind;
        upper.MakeUpper();
        r.filter_name = upper + " files";
        r.patterns.push_back("*." + kind);
    }
    return r;
}

} // namespace qv::gui
