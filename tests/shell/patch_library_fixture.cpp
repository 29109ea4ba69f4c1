/*
 * Registers the level types before build_patch() needs them, and gives library and patch the same
 * base name.
 */
#include "tests/shell/patch_library_fixture.h"

#include "tests/shell/level_modules_fixture.h"
#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <filesystem>

// The initialiser of path uses folder, so folder must stay declared first.
patch_library::patch_library(const std::string& name, const std::string& description)
    : path(folder.file(name + ".so")) {
    // The patch tool knows the types the library knows.
    register_level_test_modules();
    std::filesystem::copy_file(QV_CORVALUNE_MODULES, path);
    write_file(folder.file(name + ".dat"), qv::patch::build_patch(description));
}
