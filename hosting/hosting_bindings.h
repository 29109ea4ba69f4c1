#pragma once
// Binds the hosting module classes to their registered types.

class ModuleRegistry;

void bind_hosting_modules(ModuleRegistry& r);
