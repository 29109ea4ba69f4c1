#include "shell/app_paths.h"

#include "engine/ModuleRegistry.h"
#include "engine/helpers.h"
#include "framework/input_file.h"
#include "framework/os.h"

namespace {
bool has_drive_letter(const CString& p) {
    if (p.GetLength() < 2 || p[1] != ':') return false;
    const char c = p[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

CString last_component(const CString& p) {
    int cut = -1;
    for (int i = 0; i < p.GetLength(); ++i)
        if (p[i] == '\\' || p[i] == '/') cut = i;
    return p.Mid(cut + 1);
}
} // namespace

CString get_plugin_folder() {
    static const CString folder = [] {
        CString path = qv::library_path();
        path.Replace('/', '\\');
        return path.Left(path.ReverseFind('\\') + 1);
    }();
    return folder;
}

CString module_folder_of(const CString& library_path) {
    CString path = library_path;
    path.Replace('/', '\\');
    const int slash = path.ReverseFind('\\');
    return path.Left(slash + 1) + strip_extension(path.Mid(slash + 1)) + "\\";
}

CString make_full_path(const CString& name, const CString& kind, const CString& module_folder) {
    CString path = name;
    if (file_extension(path).IsEmpty()) path += CString(".") + kind;
    // A path of this system stays where it points, existing or not: a file
    // chosen to be made there is made there. What may be written or loaded
    // at all is decided where the file is opened.
    if (qv::is_native_absolute_path(path)) return path;
    if (has_drive_letter(name) || (!name.IsEmpty() && (name[0] == '/' || name[0] == '\\'))) {
        if (qv::probe_input(path) != qv::file_refusal::missing) return path;
        return combine_path(module_folder, last_component(path));
    }
    if (name.IsEmpty() || name.Find(':') < 0) return combine_path(module_folder, path);
    return path;
}

CString make_full_path(const CString& name, const CString& kind) {
    return make_full_path(name, kind, ModuleRegistry::Instance().GetDefaultFolder());
}
