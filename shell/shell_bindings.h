#pragma once
// Binds the plug-in shell's module classes to their registered types.

class ModuleRegistry;

void bind_shell_modules(ModuleRegistry& r);
