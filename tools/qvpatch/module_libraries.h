#pragma once
// The external module libraries a description's modules may come from,
// loaded into the process's module registry before the description is
// built, so that their module ids, plugs and wires are checked as the
// built-in ones are. Loading runs a library's code, so only what the user
// asks for is loaded: the libraries of a folder named on the command line,
// and those the description embeds ("embedded_files" of its "document"
// named "*.qvm" or "*.qvp") only when asked too. A description is outside
// input: the plug-in runs its libraries only once the user trusts its
// patch file, and the tool must not run them earlier on its own.
//
// The registry opens libraries only on the confined road, from its
// library folder: the libraries are copied into a private folder (the
// user's alone) that the registry's library folder names while this object
// lives; an embedded one replaces a folder's of the same name. Messages
// shown meanwhile name the user's file, not its copy. The registry keeps
// their types afterwards; the tool's process ends soon after. UI thread
// (the tool's one thread).

#include "framework/CString.h"
#include "tools/patchwriter/json.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qv::patch {

class module_libraries {
public:
    // Throws std::runtime_error when the folder cannot be read or the
    // private folder cannot be made. Notes, when given, get one line for
    // each library that gave the registry no module.
    module_libraries(const json::value& description, bool load_embedded, const std::string& folder,
                     std::vector<std::string>* notes = nullptr);
    ~module_libraries();
    module_libraries(const module_libraries&) = delete;
    module_libraries& operator=(const module_libraries&) = delete;

    // The libraries loaded, by file name, in the order loaded.
    const std::vector<std::string>& loaded() const { return loaded_; }

    // When a module of the description's "patch" form names a type the
    // registry does not know while embedded libraries were left unloaded,
    // writes one line to err for each of them ("qvpatch: " and shown
    // first): its modules were not checked, and how to check them. True
    // when it wrote any: the description must be refused.
    bool refuse_unchecked(const json::value& description, const std::string& shown, std::ostream& err) const;

private:
    class naming_sink;

    std::string private_folder_;
    CString previous_library_folder_;
    std::vector<std::string> loaded_;
    std::vector<std::string> left_out_; // embedded, by their names in the description
    // Each copy's path (both separators) and the user's name for it.
    std::vector<std::pair<std::string, std::string>> shown_names_;
    std::unique_ptr<naming_sink> sink_;
};

} // namespace qv::patch
