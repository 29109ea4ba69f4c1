// The patch tool of the external module test plug-in knows the gain
// module's type: it registers the built test library from its build folder
// (the plug-in itself takes the copy its patch embeds). The binders go
// first: they bind the factories of external modules.
#include "engine/ModuleRegistry.h"
#include "shell/module_binders.h"

namespace {
const bool registered = [] {
    install_module_binders();
    ModuleRegistry& r = ModuleRegistry::Instance();
    r.SetLibraryFolder(QV_GAIN_MODULE_FOLDER "/");
    r.LoadModuleFile("", "gain_module.qvm", QV_GAIN_MODULE_FOLDER "/gain_module.qvm");
    return true;
}();
} // namespace
