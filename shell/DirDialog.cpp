/*
 * Asks for a file and answers with its folder.
 */
#include "shell/DirDialog.h"

#include "framework/os.h"

DirDialog::DirDialog(CWnd*, const CString& title, const CString& start_folder) {
    request_.open = true;
    request_.any_name = true;
    request_.title = title;
    // "*.*": every file, which is no pattern at all to the chooser.
    request_.filter_name = "All files";
    request_.start = qv::native_path(start_folder);
}

void DirDialog::browse(answer done) const {
    // The callback holds done but nothing of this object, as the answer comes later.
    qv::gui::browse_for_file(request_, [done = std::move(done)](bool chosen, const CString& path) {
        if (!chosen) return done(false, CString());
        done(true, folder_of(path));
    });
}

CString DirDialog::folder_of(const CString& chosen) {
    CString path = chosen;
    path.Replace('/', '\\');
    // "C:/a/b.wav" gives "C:\a\"; with no separator ReverseFind's -1 becomes Left(0), an empty
    // folder.
    return path.Left(path.ReverseFind('\\') + 1);
}
