/*
 * Takes the scripted path when browse is called, not when the answer runs; an empty path is
 * answered with false.
 */
#include "framework/gui/scripted_file_dialog.h"

#include "framework/gui/ui_tasks.h"

namespace qv::gui {

void scripted_file_dialog::browse(const file_dialog_request& request, file_dialog_answer answer) {
    requests_.push_back(request);
    CString path;
    if (!answers_.empty()) {
        path = answers_.front();
        answers_.pop_front();
    }
    run_from_pump([answer = std::move(answer), path] { answer(!path.IsEmpty(), path); });
}

} // namespace qv::gui
