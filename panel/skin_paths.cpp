/*
 * Reduces a skin or image name to a relative path with single backslashes: "a//b" becomes "a\b".
 */
#include "panel/skin_paths.h"

#include "framework/os.h"

#include <string_view>
#include <vector>

bool skin_relative_path(const CString& name, CString& path) {
    std::vector<std::string_view> parts;
    std::string_view rest = name.view();
    while (true) {
        const size_t sep = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, sep);
        if (!part.empty()) parts.push_back(part);
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 1);
    }
    // Cut down before the dot check, so only the last component of an absolute name can be
    // refused.
    if (qv::is_foreign_absolute_path(name) && !parts.empty()) {
        std::string_view last = parts.back();
        // "C:knob": the drive letter glued to the name.
        if (parts.size() == 1 && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
        parts.assign(1, last);
    }
    path.Empty();
    for (std::string_view p : parts) {
        // path may already hold earlier components here; it is meaningful only after true.
        if (p == "." || p == "..") return false;
        if (p.empty()) continue;
        if (!path.IsEmpty()) path += '\\';
        path += CString(p);
    }
    return true;
}
