#pragma once
// The default file dialog: an installed chooser program (zenity, else
// kdialog) started through the process launcher with an argument vector
// and no shell, whose standard output the pump reads without waiting (a
// dialog run to its answer reads it itself, pumping between reads); the
// chosen path is its first line, and nothing (cancel, or a failure) is a
// cancel. Without a chooser, when it cannot start or while the layer is not
// started, the request ends as cancelled with one message in the message
// sink. UI thread only.

#include "framework/gui/file_dialog.h"

#include <string>

namespace qv {
class process_launcher;
}

namespace qv::gui {

class chooser_file_dialog : public file_dialog_service {
public:
    // find answers the full path of an installed program, or "" when
    // there is none; the default looks along PATH.
    using finder = std::function<std::string(const std::string& program)>;
    chooser_file_dialog(process_launcher& launcher, finder find);
    void browse(const file_dialog_request& request, file_dialog_answer answer) override;

    // The argument vectors of the two choosers, program path first.
    static std::vector<std::string> zenity_arguments(const std::string& program, const file_dialog_request& r);
    static std::vector<std::string> kdialog_arguments(const std::string& program, const file_dialog_request& r);
    // An executable file of that name in a folder of PATH, or "".
    static std::string find_on_path(const std::string& program);

protected:
    bool run_to_answer(const file_dialog_request& request, CString& path) override;

private:
    // Starts the chooser with its output in fd; 0 with the message shown
    // when there is none or it cannot start.
    int64_t start(const file_dialog_request& request, int& fd);
    // Reaps the chooser once it has ended.
    void reap(int64_t child);

    process_launcher& launcher_;
    finder find_;
};

} // namespace qv::gui
