#pragma once
// A file dialog that answers from a script, for tests and scripted tools:
// each request takes the next scripted answer (none left: cancelled) and
// answers it from the next pump, as a real chooser answers later. The
// requests are kept. UI thread only.

#include "framework/gui/file_dialog.h"

#include <deque>

namespace qv::gui {

class scripted_file_dialog : public file_dialog_service {
public:
    void choose(const CString& path) { answers_.push_back(path); }
    void cancel() { answers_.push_back(CString()); }
    void browse(const file_dialog_request& request, file_dialog_answer answer) override;
    const std::vector<file_dialog_request>& requests() const { return requests_; }

private:
    std::deque<CString> answers_; // empty: cancel
    std::vector<file_dialog_request> requests_;
};

// Installs a scripted dialog for one scope.
class scoped_file_dialog {
public:
    scoped_file_dialog() : previous_(set_file_dialog_service(&dialog)) {}
    ~scoped_file_dialog() { set_file_dialog_service(previous_); }
    scoped_file_dialog(const scoped_file_dialog&) = delete;
    scoped_file_dialog& operator=(const scoped_file_dialog&) = delete;
    scripted_file_dialog dialog;

private:
    file_dialog_service* previous_;
};

} // namespace qv::gui
