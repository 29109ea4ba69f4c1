#pragma once
// Binds the classes of every module folder to the built-in module types.
// The plug-in entry point calls install_module_binders() before anything
// uses the module registry; the test program does so at start-up.

class ModuleRegistry;

void bind_all_module_factories(ModuleRegistry& registry);
void install_module_binders();
