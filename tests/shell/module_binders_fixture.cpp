// The test program binds module classes as the plug-in does, before any
// test uses the process registry.
#include "shell/module_binders.h"

namespace {
const bool installed = (install_module_binders(), true);
}
