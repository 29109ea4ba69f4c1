// The test plug-ins' patches use the shell tests' module doubles; their
// classes are known before the library's first patch is read.
#include "tests/shell/host_module_double_fixture.h"

namespace {
const bool registered = (register_host_module_double(), true);
}
