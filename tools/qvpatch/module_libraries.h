#pragma once
// The external module libraries a description's modules may come from,
// loaded into the process's module registry before the description is
// built, so that their module ids, plugs and wires are checked as the
// built-in ones are: those the description embeds ("embedded_files" of its
// "document" named "*.qvm" or "*.qvp") and those of a folder given on the
// command line. Loading runs a library's code, as the plug-in does.
//
// The registry opens libraries only on the confined road, from its
// library folder: the libraries are copied into a private folder (the
// user's alone) that the registry's library folder names while this object
// lives; an embedded one replaces a folder's of the same name. The
// registry keeps their types afterwards; the tool's process ends soon
// after. UI thread (the tool's one thread).

#include "framework/CString.h"
#include "tools/patchwriter/json.h"

#include <string>
#include <vector>

namespace qv::patch {

class module_libraries {
public:
    // Throws std::runtime_error when the folder cannot be read or the
    // private folder cannot be made. Notes, when given, get one line for
    // each library that gave the registry no module.
    module_libraries(const json::value& description, const std::string& folder,
                     std::vector<std::string>* notes = nullptr);
    ~module_libraries();
    module_libraries(const module_libraries&) = delete;
    module_libraries& operator=(const module_libraries&) = delete;

    // The libraries loaded, by file name, in the order loaded.
    const std::vector<std::string>& loaded() const { return loaded_; }

private:
    std::string private_folder_;
    CString previous_library_folder_;
    std::vector<std::string> loaded_;
};

} // namespace qv::patch
