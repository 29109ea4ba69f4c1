#pragma once
// Binds the document classes of the panel-module folder to their module
// types, and makes their stored class names known to archives.

class ModuleRegistry;

void bind_panel_modules(ModuleRegistry& r);
// Idempotent; the start-up calls it before a patch is read (the binder
// calls it too).
void register_panel_module_classes();
