#include "shell/module_binders.h"

#include "engine/ModuleRegistry.h"

// One call per folder, in this fixed order. Each folder defines its
// function in its own bindings file (for example modules/signal/
// signal_bindings.cpp: void bind_signal_modules(ModuleRegistry&)) and adds
// its call here.
void bind_all_module_factories(ModuleRegistry&) {}

void install_module_binders() {
    ModuleRegistry::InstallBinder(&bind_all_module_factories);
}
