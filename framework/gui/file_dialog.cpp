/*
 * Routes file requests to the installed service, or to the default one when none is set, and turns
 * the asynchronous browse into a blocking choose. choose checks the thread and refuses nesting,
 * then run_to_answer pumps the layer until the completion call fills in a shared outcome.
 */
#include "framework/gui/file_dialog.h"

#include "framework/gui/default_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "framework/os.h"

#include <memory>

namespace qv::gui {
namespace {

file_dialog_service*& installed() {
    static file_dialog_service* s = nullptr;
    return s;
}

} // namespace

file_dialog_service& file_dialogs() { return installed() ? *installed() : default_file_dialog(); }

file_dialog_service* set_file_dialog_service(file_dialog_service* service) {
    file_dialog_service* old = installed();
    installed() = service;
    return old;
}

bool file_dialog_service::choose(const file_dialog_request& request, CString& path) {
    // One at a time: the layer's thread waits inside the first.
    static bool running = false;
    // Emptied before the checks, so a refused call leaves no old path behind.
    path.Empty();
    if (running || !started() || current_thread_id() != layer_thread()) return false;
    running = true;
    const bool chosen = run_to_answer(request, path);
    running = false;
    if (!chosen) path.Empty();
    return chosen && !path.IsEmpty();
}

bool file_dialog_service::run_to_answer(const file_dialog_request& request, CString& path) {
    if (!can_pump()) return false;
    struct outcome {
        bool answered = false, chosen = false;
        CString path;
    };
    // Shared: an answer that comes after the layer stopped finds it still there.
    auto got = std::make_shared<outcome>();
    browse(request, [got](bool chosen, const CString& p) {
        got->answered = true;
        got->chosen = chosen;
        got->path = p;
    });
    // An answer given inside browse skips the loop. If the layer stops first, chosen is still
    // false and the call ends as a cancel.
    while (!got->answered && started()) {
        pump();
        if (!got->answered) sleep_ms(5);
    }
    path = got->path;
    return got->chosen;
}

// The kind "fxb" gives the name "FXB files" and the pattern "*.fxb"; an empty kind leaves both
// unset.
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
