// The level test plug-in and its patch tool know the level test modules
// before the first patch is read.
#include "tests/shell/level_modules_fixture.h"

namespace {
const bool registered = (register_level_test_modules(), true);
}
