#pragma once
// The plug-in form of qvpatch: a ready plug-in from a description, without
// a build. It writes FOLDER/NAME.dat (the patch, with its plug-in document
// header) and copies the patch player library, which plays the ".dat" file
// named after it, to FOLDER/NAME.so (NAME.dll on Windows).
//
// An existing NAME.so is replaced only when it is a copy of the player (it
// carries the player's marker), and an existing NAME.dat only beside such a
// copy, unless `force` is set. Both are written through temporary files; a
// missing FOLDER is made, with its parents.

#include <iosfwd>
#include <string>

namespace qv::patch {

struct plugin_request {
    std::string description; // the JSON file
    std::string folder;
    std::string name;   // default: the description's file name without ".json"
    std::string player; // default: found beside the tool (player_library_candidates)
    std::string modules; // a folder of module libraries the description's modules may come from
    bool load_embedded = false; // load the module libraries the description embeds (runs their code)
    bool force = false;
};

// Answers the exit code; errors go to err, what was made and notes to out.
int make_plugin(const plugin_request& request, std::ostream& out, std::ostream& err);

// Where the player is looked for when none is named, relative to the
// running program: the installed layout, then the build tree's.
std::string find_player_library();

} // namespace qv::patch
