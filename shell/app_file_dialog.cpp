/*
 * Builds chooser requests for a kind of file and turns the chosen path into a backslashed one,
 * relative to the module folder when it lies inside. The blocking and the callback route share
 * both steps. They are linked by a folder remembered per kind: an accepted choice stores it, and
 * the next request with an empty start opens there.
 */
#include "shell/app_file_dialog.h"

#include "engine/ModuleRegistry.h"
#include "framework/os.h"
#include "shell/app_paths.h"

namespace {

// Lower case, so "BMP" and "bmp" share one remembered folder.
std::string key_of(const CString& kind) {
    CString k = kind;
    k.MakeLower();
    return k.str();
}

// An empty prefix matches nothing, so without a module folder paths stay whole.
bool starts_with_no_case(const CString& s, const CString& prefix) {
    return !prefix.IsEmpty() && s.GetLength() >= prefix.GetLength() &&
           s.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

} // namespace

qv::gui::file_dialog_request app_file_dialog::request_for(bool reading, const CString& kind,
                                                          const CString& start) const {
    qv::gui::file_dialog_request r;
    r.open = reading;
    r.title = reading ? "Open" : "Save As";
    bool image = kind.CompareNoCase("bmp") == 0;
    if (!kind.IsEmpty()) {
        const ModuleRegistry::file_kind& k = ModuleRegistry::Instance().FindFileType(kind);
        // The description counts only if the entry found really has this extension; otherwise the
        // name falls back to, say, "wav files".
        r.filter_name = k.extension.CompareNoCase(kind) == 0 ? k.description : CString();
        if (r.filter_name.IsEmpty()) r.filter_name = kind + " files";
        r.patterns.push_back("*." + kind);
        if (image) r.patterns.push_back("*.png");
    }
    CString path = start;
    path.Replace('/', '\\');
    int slash = path.ReverseFind('\\');
    CString folder = path.Left(slash + 1), file = path.Mid(slash + 1);
    CString from;
    if (path.IsEmpty()) {
        auto it = last_folder_.find(key_of(kind));
        from = it != last_folder_.end() ? it->second : module_folder_;
    } else if (folder.Find(':') >= 0 || (!folder.IsEmpty() && folder[0] == '\\')) {
        from = folder; // a drive, or this system's absolute path
    } else {
        // A relative start hangs below the module folder: "a\b.bmp" of kind bmp opens in
        // "skins\default\a\" there.
        from = module_folder_ + (image ? "skins\\default\\" : "") + folder;
    }
    r.start = qv::native_path(from + file);
    return r;
}

CString app_file_dialog::document_path(const CString& kind, const CString& chosen) {
    CString path = chosen;
    path.Replace('/', '\\');
    // Stored before the path is shortened, so the map keeps full folders.
    last_folder_[key_of(kind)] = path.Left(path.ReverseFind('\\') + 1);
    if (starts_with_no_case(path, module_folder_)) {
        path = path.Mid(module_folder_.GetLength());
        // Images inside the module folder keep only their file name, whatever the subfolder.
        if (kind.CompareNoCase("bmp") == 0) path = path.Mid(path.ReverseFind('\\') + 1);
    }
    if (!path.IsEmpty() && path[0] == '\\' && starts_with_no_case(chosen, module_folder_)) path = path.Mid(1);
    return path;
}

void app_file_dialog::BrowseForFile(bool reading, const CString& kind, const CString& start, answer done) {
    std::weak_ptr<char> alive = alive_;
    qv::gui::browse_for_file(request_for(reading, kind, start),
                             [this, alive, kind, done = std::move(done)](bool chosen, const CString& path) {
                                 // Checked before document_path, which touches members; done still
                                 // gets its answer, as a cancel.
                                 if (alive.expired()) return done(false, CString());
                                 if (!chosen) return done(false, CString());
                                 done(true, document_path(kind, path));
                             });
}

bool app_file_dialog::ChooseFile(bool reading, const CString& kind, const CString& start, CString& path) {
    CString chosen;
    // Emptied first, so a cancel leaves no old path behind.
    path.Empty();
    if (!qv::gui::choose_file(request_for(reading, kind, start), chosen)) return false;
    path = document_path(kind, chosen);
    return true;
}

CString app_file_dialog::MakeFullPath(const CString& path, const CString& kind) {
    return make_full_path(path, kind, module_folder_);
}
