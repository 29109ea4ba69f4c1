#pragma once
// The application's file dialog for file pins, browse buttons and the bank
// and program commands: the layer's file dialog service (which never
// blocks the host) with the filter of the module registry's file kind,
// starting from the given path's folder (or where this kind's last dialog
// ended). Answers in the document's form: a file inside the module folder
// comes back relative to it, an image by its name alone. UI thread only.

#include "document/CUG_with_patches.h"
#include "framework/gui/file_dialog.h"

#include <map>
#include <memory>
#include <string>

class app_file_dialog : public fx_file_services {
public:
    // The module folder in the document's form ("...\Organ\"), kept by the
    // caller for as long as the dialog lives.
    explicit app_file_dialog(const CString& module_folder) : module_folder_(module_folder) {}

    // An open dialog (reading) or a save dialog for files of the kind; an
    // empty kind offers every file.
    void BrowseForFile(bool reading, const CString& kind, const CString& start, answer done) override;
    // The layer's dialog run to its answer (file_dialog_service::choose).
    bool ChooseFile(bool reading, const CString& kind, const CString& start, CString& path) override;
    CString MakeFullPath(const CString& path, const CString& kind) override;

    qv::gui::file_dialog_request request_for(bool reading, const CString& kind, const CString& start) const;
    // A chosen path (this system's form) as the document names it; notes
    // its folder as the kind's next start.
    CString document_path(const CString& kind, const CString& chosen);

private:
    const CString& module_folder_;
    std::map<std::string, CString> last_folder_; // by kind, lower case
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
