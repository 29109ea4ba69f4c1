#pragma once
// A copy of the plug-in library with the real module set (and the level test
// modules) in a scratch folder, with a ".dat" made from a patch description
// beside it: the copy plays that patch.

#include "tests/shell/shell_fixture.h"

#include <string>

struct patch_library {
    // name is the copy's file name without ".so".
    patch_library(const std::string& name, const std::string& description);
    scratch_folder folder;
    std::string path;
};
